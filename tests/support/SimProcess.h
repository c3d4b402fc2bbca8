// One run of the zelkor-sim program: started with the arguments (its pseudo-terminal read from the
// first line it prints), stopped with SIGTERM. POSIX only.
#pragma once

#include "platform/Types.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CSimProcess {
public:
    explicit CSimProcess(std::vector<std::string> args);
    ~CSimProcess() { Stop(); }
    CSimProcess(const CSimProcess&) = delete;
    CSimProcess& operator=(const CSimProcess&) = delete;

    // SIGTERM and the exit status; -1 when it is not running or did not exit normally.
    int Stop();
    // Opens the pseudo-terminal raw, writes the host's bytes and collects up to nReplies bytes
    // (2 s for each read).
    std::vector<BYTE> Exchange(const std::vector<BYTE>& host, size_t nReplies);

    pid_t m_pid = -1;
    std::string m_strSlave;
};
