// Ways of serving a CSimulator to the host.
#pragma once

#include "platform/Sync.h"
#include "sim/SimLine.h"
#include "sim/Simulator.h"

#include <atomic>
#include <string>
#include <thread>

class CSerialLink;

#ifndef _WIN32
// Serves the simulator on the master side of a new pseudo-terminal; the host opens SlavePath().
// Both sides are raw. The runner keeps a descriptor of the slave open itself, so that the host may
// close and reopen the port without the master seeing a hang-up. That descriptor also keeps the
// slave's exclusive mode alive after a host that was killed: the runner watches the slave's opens
// and closes, and clears the mode once no host has the slave open any more.
class CSimPtyRunner {
public:
    explicit CSimPtyRunner(CSimulator& sim);
    ~CSimPtyRunner();
    CSimPtyRunner(const CSimPtyRunner&) = delete;
    CSimPtyRunner& operator=(const CSimPtyRunner&) = delete;

    // bPaced: the host's bytes and the replies both cross a 19 200 baud line (CSimLine), and the
    // simulator's busy time (programming, erase, scan) passes before the replies that follow it.
    // false when no pty could be created (nothing runs then).
    bool Start(bool bPaced = false);
    // Ends the thread and closes the pty; nothing when not started. Replies not yet sent are dropped.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    const std::string& SlavePath() const { return m_strSlavePath; }

private:
    void Run();
    // Takes the slave's open and close events; clears the exclusive mode when none is left open.
    void OnSlaveEvents();
    // Reads what is queued of the slave's events into m_nHostOpens; false after a lost event.
    bool TakeSlaveEvents();

    CSimulator& m_sim;
    std::string m_strSlavePath;
    int m_fdWatch = -1;   // inotify on the slave's path, -1 when it cannot be watched
    int m_nHostOpens = 0; // the slave's opens by hosts, less their closes
    bool m_bCountLost = false;
    bool m_bLineClosed = false; // the last host went since the flag was last taken
    int m_fdMaster = -1;
    int m_fdSlave = -1;
    int m_fdStop = -1;
    bool m_bPaced = false;
    std::thread m_thread;
};
#endif

// Serves the simulator directly on a link's queues: takes what the host puts on m_txQueue and puts
// the replies on m_rxQueue, with no port and no link threads.
class CSimQueuePeer {
public:
    CSimQueuePeer(CSimulator& sim, CSerialLink& link);
    ~CSimQueuePeer();
    CSimQueuePeer(const CSimQueuePeer&) = delete;
    CSimQueuePeer& operator=(const CSimQueuePeer&) = delete;

    void Start();
    void Stop();

private:
    void Run();

    CSimulator& m_sim;
    CSerialLink& m_link;
    CEvent m_evStop{false, true};
    std::thread m_thread;
};
