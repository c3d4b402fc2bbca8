// zelkor-cli replay --pty: the record's programmer on a pseudo-terminal, which the host opens as
// a serial port. POSIX only.
#pragma once

#ifndef _WIN32

#include "app/SessionRecord.h"

#include <atomic>
#include <string>
#include <thread>

class CReplayPtyPeer {
public:
    explicit CReplayPtyPeer(CReplaySource& source) : m_source(source) {}
    ~CReplayPtyPeer() { Stop(); }
    CReplayPtyPeer(const CReplayPtyPeer&) = delete;
    CReplayPtyPeer& operator=(const CReplayPtyPeer&) = delete;

    // Creates the pseudo-terminal and starts serving it; false when none could be made.
    bool Start();
    // Ends the thread and closes the pseudo-terminal; the source then holds the comparison.
    void Stop();
    const std::string& SlavePath() const { return m_strSlavePath; }

private:
    void Run();

    CReplaySource& m_source;
    std::string m_strSlavePath;
    int m_fdMaster = -1;
    int m_fdSlave = -1; // kept open, so that the host's close is no hang-up of the master
    int m_fdStop[2] = {-1, -1};
    std::thread m_thread;
};

#endif
