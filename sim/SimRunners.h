// Ways of serving a CSimulator to the host.
#pragma once

#include "sim/Simulator.h"

#include <atomic>
#include <string>
#include <thread>

class CSerialLink;

// Serves the simulator on the master side of a new pseudo-terminal; the host opens SlavePath().
class CSimPtyRunner {
public:
    explicit CSimPtyRunner(CSimulator& sim);
    ~CSimPtyRunner();
    // bPaced: deliver replies at the line rate of 19 200 baud (0.52 ms per byte) and add the
    // programming time per word.
    bool Start(bool bPaced = false);
    void Stop();
    const std::string& SlavePath() const { return m_strSlavePath; }

private:
    CSimulator& m_sim;
    std::string m_strSlavePath;
    int m_fdMaster = -1;
    int m_fdStop = -1;
    bool m_bPaced = false;
    std::thread m_thread;
};

// Serves the simulator directly on a link's queues: takes what the host puts on m_txQueue and puts
// the replies on m_rxQueue, with no port and no link threads.
class CSimQueuePeer {
public:
    CSimQueuePeer(CSimulator& sim, CSerialLink& link);
    ~CSimQueuePeer();
    void Start();
    void Stop();

private:
    CSimulator& m_sim;
    CSerialLink& m_link;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
