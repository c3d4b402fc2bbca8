// zelkor-test-pty-echo [--vanish-after N]: a Linux peer for the Windows tests that run under Wine.
// It creates a pseudo-terminal, prints the path of the end the host opens, and sends back every
// byte it receives, unchanged and in order. With --vanish-after N it sends back N bytes and removes
// the pseudo-terminal when the next byte comes, as a USB adapter pulled out does; otherwise it
// serves until it is stopped with SIGTERM or SIGINT.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool WriteAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t nWritten = write(fd, p, n);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        p += nWritten;
        n -= static_cast<size_t>(nWritten);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    long nVanishAfter = -1;
    if (argc == 3 && std::strcmp(argv[1], "--vanish-after") == 0) {
        nVanishAfter = std::strtol(argv[2], nullptr, 10);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: zelkor-test-pty-echo [--vanish-after N]\n");
        return 2;
    }
    int fdMaster = -1, fdSlave = -1;
    char szName[256] = {};
    // The peer keeps the host's end open itself, so that the pseudo-terminal stays while the host
    // opens and closes its end.
    if (openpty(&fdMaster, &fdSlave, szName, nullptr, nullptr) != 0 || !MakeRaw(fdSlave) ||
        !MakeRaw(fdMaster)) {
        std::perror("zelkor-test-pty-echo: openpty");
        return 1;
    }
    std::printf("%s\n", szName);
    std::fflush(stdout);

    long nEchoed = 0;
    for (;;) {
        pollfd fds{fdMaster, POLLIN, 0};
        if (poll(&fds, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        unsigned char buffer[4096];
        const ssize_t nRead = read(fdMaster, buffer, sizeof buffer);
        if (nRead < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (nRead <= 0)
            return 1;
        size_t nEcho = static_cast<size_t>(nRead);
        if (nVanishAfter >= 0 && nEchoed + nRead > nVanishAfter)
            nEcho = static_cast<size_t>(nVanishAfter - nEchoed);
        if (!WriteAll(fdMaster, buffer, nEcho))
            return 1;
        nEchoed += static_cast<long>(nEcho);
        if (nEcho < static_cast<size_t>(nRead)) {
            close(fdSlave);
            close(fdMaster);
            return 0;
        }
    }
}
