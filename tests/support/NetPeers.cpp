/*
 * Plays the far end of a network serial port for tests: it runs ser2net, relays TCP traffic with
 * delays or in single bytes, serves a device amid stray Telnet commands, and runs zelkor-cli in
 * the background. The relay and the Telnet server each have one thread that serves one client at a
 * time; their destructors wake it through an eventfd and join it before they close the descriptors
 * it polls. CSer2Net and CCliChild own a process instead. The Telnet thread shares what it
 * receives with the test under m_mutex.
 */
#include "support/NetPeers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// kWill to kDont are the consecutive values 251 to 254; FromHost relies on that when it tests for
// them as a range.
constexpr BYTE kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr BYTE kNop = 241, kAyt = 246;

bool WriteAll(int fd, const BYTE* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        // The Telnet server opens its device non-blocking, so a full device buffer gives EAGAIN
        // here. The loop waits up to a second for room and tries again, as often as it takes, so a
        // slow reader loses no bytes.
        if (k < 0 && errno == EAGAIN) {
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, 1000);
            continue;
        }
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

int ConnectLocal(int nPort) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // Without TCP_NODELAY the kernel may hold small writes back to join them, which would blur the
    // relay's timing and its one-byte writes.
    int nOn = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
    return fd;
}

std::string ReadText(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// No thread reads the eventfd, so it stays readable after this one write. A thread that leaves
// Relay or Serve because of it therefore sees it again in the poll of Run and ends that loop too.
void StopThread(int fdStop, std::thread& thread) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fdStop, &one, sizeof one);
    if (thread.joinable())
        thread.join();
}

} // namespace

// Port 0 in addr lets the kernel choose a free port, and getsockname tells which one it was. nPort
// is written only on success; the caller must close the socket returned, and -1 means failure.
int ListenLocal(int& nPort, int nBacklog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, nBacklog) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    nPort = ntohs(addr.sin_port);
    return fd;
}

// The socket is closed before the number is used, so another program can take the port in between;
// CSer2Net::Start tries again with new ports when a start fails. 0 means that no port could be
// had.
int FreeLocalPort() {
    int nPort = 0;
    int fd = ListenLocal(nPort);
    if (fd >= 0)
        close(fd);
    return nPort;
}

bool Ser2NetInstalled() {
    return access(Ser2NetPath(), X_OK) == 0;
}

// ---- ser2net ----

bool CSer2Net::Start(bool bSamePorts) {
    Stop();
    for (int nTry = 0; nTry < 3; ++nTry) {
        // bSamePorts holds for the first try only. From the second try on the lines get new ports,
        // so a name taken earlier from PortName may no longer fit.
        if (!bSamePorts || nTry > 0)
            for (CLine& line : m_lines)
                line.nPort = FreeLocalPort();
        if (StartOnce())
            return true;
        Stop();
    }
    return false;
}

bool CSer2Net::StartOnce() {
    const std::string strConfig = m_strDir + "/ser2net.yaml";
    {
        // The inner block closes the stream, so the configuration is written out before ser2net
        // starts to read it.
        std::ofstream out(strConfig, std::ios::binary);
        for (size_t i = 0; i < m_lines.size(); ++i) {
            const CLine& line = m_lines[i];
            // kickolduser lets a new connection replace one that is still open, so a test can
            // connect even if ser2net has not yet finished with the probe below.
            out << "connection: &line" << i << "\n"
                << "  accepter: " << (line.bTelnet ? "telnet(rfc2217),tcp(nodelay)," : "tcp(nodelay),")
                << "127.0.0.1," << line.nPort << "\n"
                << "  connector: serialdev," << line.strDevice << ",19200n81,local\n"
                << "  options:\n"
                << "    kickolduser: true\n"
                << "    chardelay: false\n";
        }
    }
    const std::string strLog = m_strDir + "/ser2net.log";
    m_pid = fork();
    if (m_pid == 0) {
        const int fdLog = open(strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fdLog >= 0) {
            dup2(fdLog, 1);
            dup2(fdLog, 2);
        }
        // -n: in the foreground, so that the pid is ser2net's; -u: no UUCP lock files.
        execl(Ser2NetPath(), Ser2NetPath(), "-n", "-u", "-c", strConfig.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (m_pid < 0)
        return false;
    // Ready when every port takes a connection (a probe that connects and closes at once opens
    // nothing on the device side for long).
    for (const CLine& line : m_lines) {
        bool bUp = false;
        for (auto until = Clock::now() + 5s; !bUp && Clock::now() < until;) {
            int nStatus = 0;
            // Notices an early exit without waiting out the five seconds. The process has been
            // reaped by then, so m_pid must be cleared, or Stop would signal a pid that is no
            // longer ours.
            if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            int fd = ConnectLocal(line.nPort);
            if (fd >= 0) {
                close(fd);
                bUp = true;
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        // The process may still be running here; Start ends it with Stop before the next try.
        if (!bUp)
            return false;
    }
    return true;
}

void CSer2Net::Kill(int nSignal) {
    // kill with pid -1 or 0 would reach every process it may signal or the whole process group, so
    // the call must end here when there is no child.
    if (m_pid <= 0)
        return;
    kill(m_pid, nSignal);
    // Only these two signals are followed by a wait. After another one, such as SIGSTOP, the child
    // stays ours and can be signalled again.
    if (nSignal == SIGKILL || nSignal == SIGTERM) {
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

void CSer2Net::Stop() {
    Kill(SIGTERM);
}

std::string CSer2Net::PortName(size_t i) const {
    const CLine& line = m_lines.at(i);
    return (line.bTelnet ? "rfc2217://127.0.0.1:" : "net:127.0.0.1:") + std::to_string(line.nPort);
}

// ---- relay ----

CTcpRelay::CTcpRelay(int nTarget, EMode mode, int nDelayMs)
    : m_nTarget(nTarget), m_mode(mode), m_nDelayMs(nDelayMs) {
    // Socket and eventfd must exist before the thread starts, since Run polls them at once. A
    // client may connect as soon as the constructor returns, because the listen queue holds it
    // until accept.
    m_fdListen = ListenLocal(m_nPort);
    m_fdStop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { Run(); });
}

CTcpRelay::~CTcpRelay() {
    StopThread(m_fdStop, m_thread);
    close(m_fdListen);
    close(m_fdStop);
}

void CTcpRelay::Run() {
    for (;;) {
        pollfd fds[2] = {{m_fdListen, POLLIN, 0}, {m_fdStop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Relay(fd);
                close(fd);
            }
        }
    }
}

void CTcpRelay::Relay(int fdClient) {
    int fdServer = ConnectLocal(m_nTarget);
    if (fdServer < 0)
        return;
    int nOn = 1;
    setsockopt(fdClient, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
    // Each byte carries the time at which it may leave. The delay is the same for all bytes, so a
    // queue is in order of due and looking at its front is enough.
    struct CTimed {
        Clock::time_point due;
        BYTE by;
    };
    // [0]: client to server, [1]: server to client.
    std::deque<CTimed> queued[2];
    const int fdTo[2] = {fdServer, fdClient};
    bool bOpen = true;
    while (bOpen || !queued[0].empty() || !queued[1].empty()) {
        int nTimeout = -1;
        const Clock::time_point now = Clock::now();
        for (auto& q : queued)
            if (!q.empty()) {
                // Rounded up, because poll counts whole milliseconds: 0.3 ms left would become 0
                // and make the loop spin until the byte is due. The shorter wait of the two queues
                // wins; with both empty, -1 waits without limit.
                auto ms = std::chrono::ceil<std::chrono::milliseconds>(q.front().due - now).count();
                int n = ms > 0 ? static_cast<int>(ms) : 0;
                nTimeout = nTimeout < 0 ? n : std::min(nTimeout, n);
            }
        pollfd fds[3] = {{fdClient, static_cast<short>(bOpen ? POLLIN : 0), 0},
                         {fdServer, static_cast<short>(bOpen ? POLLIN : 0), 0},
                         {m_fdStop, POLLIN, 0}};
        if (poll(fds, 3, nTimeout) < 0 && errno != EINTR)
            break;
        if (fds[2].revents)
            break;
        for (int nSide = 0; nSide < 2 && bOpen; ++nSide) {
            if (!(fds[nSide].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            BYTE buffer[4096];
            ssize_t n = read(fds[nSide].fd, buffer, sizeof buffer);
            if (n <= 0) {
                bOpen = false; // the delayed bytes still go, then both ends close
                break;
            }
            const Clock::time_point due =
                Clock::now() + std::chrono::milliseconds(m_mode == kDelay ? m_nDelayMs : 0);
            for (ssize_t i = 0; i < n; ++i)
                queued[nSide].push_back({due, buffer[i]});
        }
        for (int nSide = 0; nSide < 2; ++nSide) {
            auto& q = queued[nSide];
            std::vector<BYTE> ready;
            while (!q.empty() && q.front().due <= Clock::now()) {
                ready.push_back(q.front().by);
                q.pop_front();
            }
            if (ready.empty())
                continue;
            // With 5 bytes ready, kSplit makes 5 writes and adds 5 to m_nWrites; the other modes
            // make one write and add 1.
            if (m_mode == kSplit) {
                for (BYTE by : ready) {
                    WriteAll(fdTo[nSide], &by, 1);
                    ++m_nWrites;
                }
            } else {
                WriteAll(fdTo[nSide], ready.data(), ready.size());
                ++m_nWrites;
            }
        }
    }
    close(fdServer);
}

// ---- stray Telnet server ----

CStrayTelnetServer::CStrayTelnetServer(std::string strDevice) : m_strDevice(std::move(strDevice)) {
    m_fdListen = ListenLocal(m_nPort);
    m_fdStop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { Run(); });
}

CStrayTelnetServer::~CStrayTelnetServer() {
    StopThread(m_fdStop, m_thread);
    close(m_fdListen);
    close(m_fdStop);
}

std::vector<std::vector<BYTE>> CStrayTelnetServer::Commands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<BYTE> CStrayTelnetServer::Data() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

void CStrayTelnetServer::Run() {
    for (;;) {
        pollfd fds[2] = {{m_fdListen, POLLIN, 0}, {m_fdStop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int fdDevice = open(m_strDevice.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fdDevice >= 0) {
            // Raw mode keeps the terminal layer from echoing or translating bytes or holding them
            // until a line end. If the device cannot be opened, the client is closed without a
            // greeting.
            termios t{};
            tcgetattr(fdDevice, &t);
            cfmakeraw(&t);
            tcsetattr(fdDevice, TCSANOW, &t);
            Serve(fd, fdDevice);
            close(fdDevice);
        }
        close(fd);
    }
}

void CStrayTelnetServer::Serve(int fdClient, int fdDevice) {
    int nOn = 1;
    setsockopt(fdClient, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
    // Asks for a terminal type and a window size, offers echo and an option nobody knows, sends a
    // subnegotiation, a no-operation and an are-you-there; then takes the COM port option.
    const std::vector<BYTE> greeting = {kIac,  kDo, 24,   kIac, kWill, 1,    kIac,  kDo,  31,   kIac,
                                        kSb,   24,  1,    kIac, kSe,   kIac, kNop,  kIac, kAyt, kIac,
                                        kWill, 99,  kIac, kDo,  44,    kIac, kWill, 3};
    WriteAll(fdClient, greeting.data(), greeting.size());
    // The client before may have left in the middle of a command, so parsing starts afresh.
    // m_commands and m_data are not cleared and grow over all clients.
    m_nState = 0;
    unsigned long nChunk = 0;
    for (;;) {
        pollfd fds[3] = {{fdClient, POLLIN, 0}, {fdDevice, POLLIN, 0}, {m_fdStop, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        if (fds[2].revents)
            return;
        BYTE buffer[4096];
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(fdClient, buffer, sizeof buffer);
            if (n <= 0)
                return;
            FromHost(buffer, static_cast<size_t>(n), fdDevice);
        }
        if (fds[1].revents & POLLIN) {
            ssize_t n = read(fdDevice, buffer, sizeof buffer);
            if (n > 0) {
                // Data bytes one by one, 0xFF doubled, with Telnet traffic of every kind between.
                std::vector<BYTE> out;
                for (ssize_t i = 0; i < n; ++i) {
                    out.push_back(buffer[i]);
                    if (buffer[i] == kIac)
                        out.push_back(kIac);
                    // nChunk counts data bytes across reads, so the four insertions take turns
                    // however the device splits its output. The bytes 41 FF at the start of a
                    // connection go out as 41, FF F1, FF FF, FF FB 63: data, no-operation, doubled
                    // data, WILL 99.
                    switch (nChunk++ % 4) {
                    case 0:
                        out.insert(out.end(), {kIac, kNop});
                        break;
                    case 1:
                        out.insert(out.end(), {kIac, kWill, 99});
                        break;
                    case 2:
                        // A notification with a doubled 0xFF inside.
                        out.insert(out.end(), {kIac, kSb, 44, 107, kIac, kIac, kIac, kSe});
                        break;
                    default:
                        out.insert(out.end(), {kIac, kDo, 24});
                        break;
                    }
                }
                WriteAll(fdClient, out.data(), out.size());
            }
        }
    }
}

// Splits the client's stream into data for the device and commands for the record; no command is
// answered. The state and m_current are members, so a command cut off by the end of one read goes
// on in the next.
void CStrayTelnetServer::FromHost(const BYTE* p, size_t n, int fdDevice) {
    // States: 0 data, 1 after IAC, 2 option byte, 3 inside SB, 4 IAC inside SB.
    std::vector<BYTE> data;
    // Held through the write at the end: once Data() shows bytes, the write to the device has
    // already been tried.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < n; ++i) {
        const BYTE by = p[i];
        switch (m_nState) {
        case 0:
            if (by == kIac)
                m_nState = 1;
            else
                data.push_back(by);
            break;
        case 1:
            if (by == kIac) {
                data.push_back(by);
                m_nState = 0;
            } else if (by >= kWill && by <= kDont) {
                m_current = {kIac, by};
                m_nState = 2;
            } else if (by == kSb) {
                m_current = {kIac, kSb};
                m_nState = 3;
            } else {
                // What is left are commands of two bytes, such as kNop and kAyt, already complete.
                m_commands.push_back({kIac, by});
                m_nState = 0;
            }
            break;
        case 2:
            m_current.push_back(by);
            m_commands.push_back(m_current);
            m_nState = 0;
            break;
        case 3:
            m_current.push_back(by);
            if (by == kIac)
                m_nState = 4;
            break;
        default:
            // The record keeps the raw bytes: a doubled 0xFF inside a subnegotiation stays
            // doubled, and the closing IAC SE is included. Any byte but SE after IAC leads back to
            // state 3.
            m_current.push_back(by);
            if (by == kSe) {
                m_commands.push_back(m_current);
                m_nState = 0;
            } else {
                m_nState = 3;
            }
            break;
        }
    }
    m_data.insert(m_data.end(), data.begin(), data.end());
    WriteAll(fdDevice, data.data(), data.size());
}

// ---- zelkor-cli in the background ----

CCliChild::CCliChild(const std::vector<std::string>& args, const std::string& strDir) : m_strDir(strDir) {
    std::vector<std::string> all = args;
    all.insert(all.begin(), ZELKOR_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& str : all)
        argv.push_back(str.data());
    argv.push_back(nullptr);
    const std::string strOut = strDir + "/child-out.txt", strErr = strDir + "/child-err.txt";
    m_pid = fork();
    if (m_pid == 0) {
        // The files are opened before chdir, so that a relative strDir names the same ones that
        // Output and Errors read. They stay after the child has ended, and their names are fixed,
        // so children running together need separate directories.
        const int fdIn = open("/dev/null", O_RDONLY);
        const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || chdir(strDir.c_str()) != 0)
            _exit(127);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        execv(argv[0], argv.data());
        _exit(127);
    }
}

CCliChild::~CCliChild() {
    // Only a child that WaitForExit has not reaped is left here; the wait after the kill keeps it
    // from staying a zombie.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool CCliChild::WaitForOutput(const std::string& strText, int nSeconds) {
    for (auto until = Clock::now() + std::chrono::seconds(nSeconds); Clock::now() < until;) {
        // The whole output is searched each time, so text printed before this call counts. Until
        // the child has created its file, Output gives an empty string and the loop goes on.
        if (Output().find(strText) != std::string::npos)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// -1 means either that the time ran out or that a signal ended the child. After a timeout m_pid
// stays set, so the destructor still ends the process.
int CCliChild::WaitForExit(int nSeconds) {
    for (auto until = Clock::now() + std::chrono::seconds(nSeconds); Clock::now() < until;) {
        int nStatus = 0;
        if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

std::string CCliChild::Output() const {
    return ReadText(m_strDir + "/child-out.txt");
}

std::string CCliChild::Errors() const {
    return ReadText(m_strDir + "/child-err.txt");
}
