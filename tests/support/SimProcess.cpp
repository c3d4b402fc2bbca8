/*
 * Runs the simulator as a child process and talks to it over the pseudo-terminal it names. The
 * constructor forks and keeps the first line of the child's output as m_strSlave, Exchange opens
 * that path anew for each call, and Stop ends the child and collects its status.
 */
#include "support/SimProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

CSimProcess::CSimProcess(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::string strPath = ZELKOR_SIM_PATH;
        std::vector<char*> argv{strPath.data()};
        for (std::string& s : args)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(strPath.c_str(), argv.data());
        _exit(127);
    }
    // With the parent's copy left open, a child that ends without printing a line would cost the
    // full 5 s of poll instead of giving end of file.
    close(fds[1]);
    char ch;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 5000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
        m_strSlave += ch;
    close(fds[0]);
}

int CSimProcess::Stop() {
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int nStatus = 0;
    waitpid(m_pid, &nStatus, 0);
    // Once reaped, the number may pass to another process; the destructor's Stop must not signal
    // it.
    m_pid = -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::vector<BYTE> CSimProcess::Exchange(const std::vector<BYTE>& host, size_t nReplies) {
    int fd = open(m_strSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    std::vector<BYTE> out;
    if (write(fd, host.data(), host.size()) == static_cast<ssize_t>(host.size())) {
        pollfd p{fd, POLLIN, 0};
        BYTE buf[64];
        ssize_t n;
        while (out.size() < nReplies && poll(&p, 1, 2000) > 0 && (n = read(fd, buf, sizeof buf)) > 0)
            out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return out;
}
