// The programmer simulator: a stand-in for the Zelkor box's firmware. It speaks the host's serial
// protocol byte for byte, keeps the memory of the chip in its socket, and injects faults.
//
// CSimulator is a pure state machine (bytes in, bytes out, no threads, no I/O); CSimPtyRunner serves
// it on the master side of a pseudo-terminal, CSimQueuePeer serves it directly on a CSerialLink's
// queues (tests that are not about the serial path).
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Faults the simulator can inject. Every counter is 1-based; 0 (or empty) switches the fault off.
struct CSimFaults {
    bool bNotSeated = false;          // status reply without bit 7 (chip not seated)
    BYTE byFirmwareCode = 1;          // bits 0-6 of the status reply; 2 = old firmware
    bool bWrongSetupSum = false;      // answer the set-up packet with a wrong sum
    uint64_t nSilentFromByte = 0;     // stop answering from the n-th byte received on
    uint64_t nErrorOnChunk = 0;       // answer the n-th chunk of a program/verify stream with 0xAA + code
    uint64_t nErrorInReadAt = 0;      // inside a read stream, send 0xAA, code, one byte before cell n, then fall silent
    BYTE byErrorCode = 3;             // the code sent by the two faults above
    std::set<uint32_t> stuckCells;    // program-memory cell addresses that do not program
    std::set<uint32_t> weakAtVddMin;  // cells that read back wrong only at Vddmin
    std::set<uint32_t> weakAtVddMax;  // cells that read back wrong only at Vddmax
    bool bBadReadChecksum = false;    // corrupt the checksum byte of read streams
    double dGarbageRate = 0.0;        // probability of replacing a reply byte by a random one
    uint32_t nGarbageSeed = 1;
};

class CSimulator {
public:
    CSimulator();

    // Puts a chip of the catalogue into the socket (erased). -1: the socket follows whatever chip the
    // host's set-up packets describe, with erased memory.
    void SetSocketChip(int nChipIndex);
    int SocketChip() const { return m_nSocketChip; }

    // Feeds one byte from the host; appends the reply bytes, if any, to out.
    void Receive(BYTE by, std::vector<BYTE>& out);

    // Programming time per word (µs) that a paced runner adds after each programmed word.
    unsigned m_nProgramMicrosPerWord = 0;

    CSimFaults m_faults;

    // State file: an Intel HEX image of the chip's memories in the host's HEX address map, plus the
    // socket chip. false when the file cannot be read or written.
    bool LoadState(const std::string& strPath);
    bool SaveState(const std::string& strPath) const;

    // Direct access to the chip's memories for tests, by HEX byte address of the family's address map.
    // Returns the blank value for cells never written.
    WORD CellAt(uint32_t nHexAddr) const;
    void SetCellAt(uint32_t nHexAddr, WORD wValue);

private:
    int m_nSocketChip = -1;
    // The implementation keeps its protocol state and memories here.
    struct Impl;
    std::shared_ptr<Impl> m_pImpl;
};
