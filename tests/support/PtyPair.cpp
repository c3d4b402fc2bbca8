/*
 * Opens a pseudo-terminal in raw mode and moves bytes through its master side for a test. The
 * master is non-blocking, so both transfer loops wait in poll with a time limit and retry a call
 * that was interrupted or would have blocked. A failed open leaves both descriptors at -1, which
 * the closing code takes as nothing to close.
 */
#include "support/PtyPair.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

CPtyPair::CPtyPair() {
    char szName[256] = {};
    if (openpty(&m_nMasterFd, &m_nSlaveFd, szName, nullptr, nullptr) != 0) {
        m_nMasterFd = m_nSlaveFd = -1;
        return;
    }
    m_strSlavePath = szName;
    fcntl(m_nMasterFd, F_SETFD, FD_CLOEXEC);
    fcntl(m_nSlaveFd, F_SETFD, FD_CLOEXEC);
    fcntl(m_nMasterFd, F_SETFL, fcntl(m_nMasterFd, F_GETFL) | O_NONBLOCK);
    // Raw from the start: a fresh terminal echoes and edits lines until the host configures it.
    termios tio{};
    tcgetattr(m_nSlaveFd, &tio);
    cfmakeraw(&tio);
    tcsetattr(m_nSlaveFd, TCSANOW, &tio);
}

CPtyPair::~CPtyPair() {
    CloseMaster();
    if (m_nSlaveFd >= 0)
        close(m_nSlaveFd);
}

bool CPtyPair::WriteMaster(const std::vector<BYTE>& bytes) {
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        ssize_t n = write(m_nMasterFd, bytes.data() + nDone, bytes.size() - nDone);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // A full terminal buffer gets up to two seconds to drain; after that the write gives
            // up, with the first nDone bytes already sent.
            pollfd pfd{m_nMasterFd, POLLOUT, 0};
            if (poll(&pfd, 1, 2000) <= 0)
                return false;
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

std::vector<BYTE> CPtyPair::ReadMaster(size_t nCount, int nTimeoutMs) {
    std::vector<BYTE> bytes;
    BYTE buffer[4096];
    while (bytes.size() < nCount) {
        pollfd pfd{m_nMasterFd, POLLIN, 0};
        if (poll(&pfd, 1, nTimeoutMs) <= 0)
            break;
        // Bytes beyond nCount stay in the terminal for the next call: for 5000 bytes the first
        // read asks for at most 4096, and after a full one the next asks for 904.
        ssize_t n = read(m_nMasterFd, buffer, std::min(sizeof buffer, nCount - bytes.size()));
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        else if (!(n < 0 && (errno == EAGAIN || errno == EINTR)))
            break;
    }
    return bytes;
}

void CPtyPair::CloseMaster() {
    if (m_nMasterFd >= 0)
        close(m_nMasterFd);
    m_nMasterFd = -1;
}
