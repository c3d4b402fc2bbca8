// Another program that holds a serial port: a child process opens it with this host's own locks
// (flock, exclusive mode) and keeps it until Release or the object's end. POSIX only.
#pragma once

#include "platform/SerialPort.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class CPortHolder {
public:
    explicit CPortHolder(const std::string& strDevice) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            auto pPort = CreateSystemSerialPort("");
            char ch = pPort->Open(strDevice) ? 1 : 0;
            [[maybe_unused]] ssize_t n = write(fds[1], &ch, 1);
            for (;;)
                pause();
        }
        char ch = 0;
        m_bHolding = m_pid > 0 && read(fds[0], &ch, 1) == 1 && ch == 1;
        close(fds[0]);
        close(fds[1]);
    }
    ~CPortHolder() { Release(); }
    CPortHolder(const CPortHolder&) = delete;
    CPortHolder& operator=(const CPortHolder&) = delete;

    // The child opened the port and holds it.
    bool IsHolding() const { return m_bHolding; }
    // Ends the child; the exclusive mode it set stays on the terminal.
    void Release() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        m_bHolding = false;
    }

private:
    pid_t m_pid = -1;
    bool m_bHolding = false;
};
