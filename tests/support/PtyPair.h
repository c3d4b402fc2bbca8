// A pseudo-terminal pair for tests that run the link over a real terminal device: the host opens
// m_strSlavePath as its serial port, the test plays the programmer on m_nMasterFd.
//
// The pair keeps its own descriptor of the slave open for its whole life, so that the terminal
// stays raw and alive while the host closes and reopens its port (without it the master reads EIO
// whenever no one holds the slave).
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

class CPtyPair {
public:
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    bool IsOpen() const { return m_nMasterFd >= 0; }

    // Writes every byte into the master side (they arrive at the host as received bytes).
    bool WriteMaster(const std::vector<BYTE>& bytes);
    // Reads from the master side until nCount bytes came or nTimeoutMs passed without a byte.
    std::vector<BYTE> ReadMaster(size_t nCount, int nTimeoutMs = 2000);
    // Closes the master side: for the host the device has gone away.
    void CloseMaster();

    int m_nMasterFd = -1;
    int m_nSlaveFd = -1;
    std::string m_strSlavePath;
};
