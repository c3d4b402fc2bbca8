/*
 * Plays the programmer's side of a recording on a pseudo-terminal. Start opens the terminal and a
 * stop pipe, then launches one thread that alternates between writing the bytes the source has
 * ready and feeding it what arrives on the master. Stop wakes that thread through the pipe and
 * joins it before closing the descriptors.
 */
#ifndef _WIN32

#include "cli/ReplayPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

bool CReplayPtyPeer::Start() {
    char szName[256] = {};
    if (openpty(&m_fdMaster, &m_fdSlave, szName, nullptr, nullptr) != 0)
        return false;
    termios t{};
    // Raw mode keeps the terminal from echoing, translating line ends or acting on control bytes,
    // any of which would alter binary traffic.
    if (tcgetattr(m_fdSlave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m_fdSlave, TCSANOW, &t);
    }
    if (pipe(m_fdStop) != 0) {
        Stop();
        return false;
    }
    m_strSlavePath = szName;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CReplayPtyPeer::Stop() {
    if (m_thread.joinable()) {
        const char ch = 0;
        (void)!write(m_fdStop[1], &ch, 1);
        m_thread.join();
    }
    for (int* pfd : {&m_fdMaster, &m_fdSlave, &m_fdStop[0], &m_fdStop[1]}) {
        if (*pfd >= 0)
            close(*pfd);
        *pfd = -1;
    }
}

void CReplayPtyPeer::Run() {
    for (;;) {
        // What the programmer sent next, once the host has sent what came before it.
        BYTE by;
        while (m_source.NextToSend(&by))
            if (write(m_fdMaster, &by, 1) != 1)
                return;
        pollfd fds[2] = {{m_fdMaster, POLLIN, 0}, {m_fdStop[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            BYTE buffer[256];
            const ssize_t nRead = read(m_fdMaster, buffer, sizeof buffer);
            for (ssize_t i = 0; i < nRead; ++i)
                m_source.HostSent(buffer[i]);
        } else if (fds[0].revents) {
            // No host has the line open (the master reports a hang-up until one opens it).
            pollfd stop = {m_fdStop[0], POLLIN, 0};
            // A hang-up makes poll return at once, so waiting 20 ms on the stop pipe alone avoids
            // a busy loop.
            if (poll(&stop, 1, 20) > 0)
                return;
        }
    }
}

#endif
