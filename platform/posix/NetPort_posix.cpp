// A serial server on the network as the link's port: a non-blocking TCP connection, raw or with
// Telnet and the COM-PORT-OPTION (RFC 2217). It behaves as a local device does: a server that
// goes away is a port that failed, and every later reply runs into its time-out.
#include "platform/NetPort.h"

#include "platform/TelnetCodec.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <shared_mutex>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long a write waits for room in the socket. A server that takes nothing for this long has
// stopped reading: the connection is given up, as a device that has gone.
constexpr int kWriteRoomTimeoutMs = 1000;
// How long the Telnet server may take to answer the COM-PORT-OPTION request at the open.
constexpr int kTelnetAnswerTimeoutMs = kNetConnectTimeoutMs;

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

EPortFailure FailureOfConnectError(int nErrno) {
    switch (nErrno) {
    case ECONNREFUSED:
        return EPortFailure::kRefused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case EADDRNOTAVAIL:
        return EPortFailure::kUnreachable;
    case ETIMEDOUT:
        return EPortFailure::kTimedOut;
    default:
        return EPortFailure::kOther;
    }
}

std::string NumericAddress(const sockaddr* pAddr, socklen_t nLength, const std::string& strPort) {
    char szHost[NI_MAXHOST] = "";
    if (getnameinfo(pAddr, nLength, szHost, sizeof szHost, nullptr, 0, NI_NUMERICHOST) != 0)
        return "";
    return NetAddressText(szHost, strPort);
}

// Nagle off, so that a request leaves at once; keep-alive on, so that a server that vanished
// without a word is noticed on an idle connection too.
void TuneSocket(int fd) {
    int nOn = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof nOn);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &nOn, sizeof nOn);
    int nIdle = 10, nInterval = 5, nCount = 3;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &nIdle, sizeof nIdle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &nInterval, sizeof nInterval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &nCount, sizeof nCount);
}

// Connects to one address within the deadline; the socket, or -1 with the errno in nError.
int ConnectOne(const addrinfo& ai, Clock::time_point deadline, int& nError) {
    int fd = socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0) {
        nError = errno;
        return -1;
    }
    int rc;
    do
        rc = connect(fd, ai.ai_addr, ai.ai_addrlen);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EINPROGRESS) {
        nError = errno;
        close(fd);
        return -1;
    }
    while (rc != 0) {
        pollfd pfd{fd, POLLOUT, 0};
        const int nLeft = MsLeft(deadline);
        rc = nLeft > 0 ? poll(&pfd, 1, nLeft) : 0;
        if (rc < 0 && errno == EINTR) {
            rc = -1;
            continue;
        }
        if (rc <= 0) {
            nError = rc == 0 ? ETIMEDOUT : errno;
            close(fd);
            return -1;
        }
        int nSoError = 0;
        socklen_t nLen = sizeof nSoError;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &nSoError, &nLen) != 0)
            nSoError = errno;
        if (nSoError != 0) {
            nError = nSoError;
            close(fd);
            return -1;
        }
        rc = 0;
    }
    return fd;
}

class CPosixNetPort final : public CSerialPort {
public:
    ~CPosixNetPort() override { Close(); }

    bool Open(const std::string& strDevice) override;
    bool IsOpen() const override { return m_fd.load() >= 0; }
    EPortFailure LastFailure() const override { return m_lastFailure; }
    std::string LastFailureAddress() const override { return m_strFailureAddress; }
    void SetBreak() override;
    void Close() override;
    bool WriteByte(BYTE by) override { return Write(&by, 1) == 1; }
    int Write(const BYTE* pData, int nCount) override;
    WaitResult WaitEvent(CEvent& stopEvent) override;
    int Read(BYTE* pBuffer, int nMax) override;
    void PurgeInput() override;

private:
    bool Fail(EPortFailure failure, std::string strAddress) {
        m_lastFailure = failure;
        m_strFailureAddress = std::move(strAddress);
        return false;
    }
    // Sends all of the bytes, or gives the connection up (true: all sent). Holds m_sendLock.
    bool SendAll(int fd, const BYTE* pData, size_t nCount);
    // Waits at the open for the server's answer to the COM-PORT-OPTION; the data that comes
    // with it is kept for the first Read.
    bool AwaitComPortAnswer(int fd, Clock::time_point deadline);

    // As for a local device: waits and reads hold m_lock shared, Close holds it exclusively, and
    // m_evClosing wakes a wait first.
    std::shared_mutex m_lock;
    std::atomic<int> m_fd{-1};
    CEvent m_evClosing{false, true};
    // One sender at a time: the writer's data, the reader's answers to Telnet negotiation, and
    // the main thread's purge must not interleave inside one command.
    std::mutex m_sendLock;
    bool m_bTelnet = false;

    // Used only by the main thread, which opens and closes the port.
    EPortFailure m_lastFailure = EPortFailure::kNone;
    std::string m_strFailureAddress;

    // Used only by the reader thread once the port is open.
    CTelnetCodec m_telnet;
    std::vector<BYTE> m_pending; // data that came with the open's Telnet answers
    std::vector<BYTE> m_replies;
    std::vector<BYTE> m_received;
};

bool CPosixNetPort::Open(const std::string& strDevice) {
    Close();
    m_evClosing.ResetEvent();
    CNetPortName name;
    if (ParseNetPortName(strDevice, name) != ENetName::kValid)
        return Fail(EPortFailure::kNotFound, strDevice);
    const std::string strTyped = NetAddressText(name.strHost, name.strPort);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kNetConnectTimeoutMs);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* pList = nullptr;
    const int nResolve = getaddrinfo(name.strHost.c_str(), name.strPort.c_str(), &hints, &pList);
    if (nResolve != 0) {
        const bool bUnknown = nResolve == EAI_NONAME || nResolve == EAI_AGAIN || nResolve == EAI_FAIL
#ifdef EAI_NODATA
                              || nResolve == EAI_NODATA
#endif
            ;
        return Fail(bUnknown ? EPortFailure::kUnknownHost : EPortFailure::kOther, strTyped);
    }
    // Every address of the name in turn; the failure of the last one tried is the one reported.
    int fd = -1;
    int nError = 0;
    std::string strAddress = strTyped;
    for (addrinfo* p = pList; p && fd < 0; p = p->ai_next) {
        strAddress = NumericAddress(p->ai_addr, p->ai_addrlen, name.strPort);
        if (strAddress.empty())
            strAddress = strTyped;
        fd = ConnectOne(*p, deadline, nError);
        if (MsLeft(deadline) == 0)
            break;
    }
    freeaddrinfo(pList);
    if (fd < 0)
        return Fail(FailureOfConnectError(nError), strAddress);
    TuneSocket(fd);

    m_bTelnet = name.bTelnet;
    m_telnet.Reset();
    m_pending.clear();
    if (m_bTelnet) {
        const std::vector<BYTE> opening = m_telnet.OpeningRequests();
        if (!SendAll(fd, opening.data(), opening.size()) || !AwaitComPortAnswer(fd, deadline)) {
            // A server that refuses the option does not serve a serial line; one that closes
            // the connection could not open its own.
            const CTelnetCodec::EComPort answer = m_telnet.ComPort();
            close(fd);
            if (answer == CTelnetCodec::kComPortRefused)
                return Fail(EPortFailure::kNotSerial, strAddress);
            return Fail(MsLeft(deadline) == 0 ? EPortFailure::kTimedOut : EPortFailure::kOther, strAddress);
        }
        const std::vector<BYTE> settings = CTelnetCodec::LineSettings();
        if (!SendAll(fd, settings.data(), settings.size())) {
            close(fd);
            return Fail(EPortFailure::kOther, strAddress);
        }
    }
    m_lastFailure = EPortFailure::kNone;
    m_strFailureAddress.clear();
    std::unique_lock lock(m_lock);
    m_fd.store(fd);
    return true;
}

bool CPosixNetPort::AwaitComPortAnswer(int fd, Clock::time_point deadline) {
    BYTE buffer[512];
    while (m_telnet.ComPort() == CTelnetCodec::kComPortAsked) {
        pollfd pfd{fd, POLLIN, 0};
        const int nLeft = MsLeft(deadline);
        if (nLeft == 0)
            return false;
        int rc = poll(&pfd, 1, nLeft);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        m_replies.clear();
        const int nData = m_telnet.Decode(buffer, static_cast<int>(n), m_replies);
        m_pending.insert(m_pending.end(), buffer, buffer + nData);
        if (!m_replies.empty() && !SendAll(fd, m_replies.data(), m_replies.size()))
            return false;
    }
    return m_telnet.ComPort() == CTelnetCodec::kComPortAccepted;
}

bool CPosixNetPort::SendAll(int fd, const BYTE* pData, size_t nCount) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    size_t nDone = 0;
    bool bWaited = false;
    while (nDone < nCount) {
        ssize_t n = send(fd, pData + nDone, nCount - nDone, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
            bWaited = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false; // reset or gone
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_evClosing.PollFd(), POLLIN, 0}};
        if (!bWaited)
            CountRoomWait();
        bWaited = true;
        int rc = poll(fds, 2, kWriteRoomTimeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            // Half a Telnet command or a lost byte in the middle of the stream would garble what
            // follows: a server that stopped taking bytes is given up as a whole.
            if (rc == 0)
                shutdown(fd, SHUT_RDWR);
            return false;
        }
    }
    return true;
}

void CPosixNetPort::SetBreak() {
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    // Raw TCP cannot carry a break; a Telnet server puts its line into the break state.
    if (fd < 0 || !m_bTelnet)
        return;
    const std::vector<BYTE> request = CTelnetCodec::BreakOnRequest();
    SendAll(fd, request.data(), request.size());
}

void CPosixNetPort::Close() {
    if (m_fd.load() < 0)
        return;
    m_evClosing.SetEvent();
    std::unique_lock lock(m_lock);
    int fd = m_fd.exchange(-1);
    if (fd < 0)
        return;
    // What the server sent and nobody read would make the close a reset, which may throw away
    // our last bytes at the server before it passed them on; so it is read away first.
    shutdown(fd, SHUT_WR);
    BYTE buffer[4096];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    close(fd);
}

int CPosixNetPort::Write(const BYTE* pData, int nCount) {
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0 || nCount <= 0)
        return 0;
    if (!m_bTelnet)
        return SendAll(fd, pData, static_cast<size_t>(nCount)) ? nCount : 0;
    std::vector<BYTE> escaped;
    escaped.reserve(static_cast<size_t>(nCount) + 8);
    CTelnetCodec::Escape(pData, nCount, escaped);
    return SendAll(fd, escaped.data(), escaped.size()) ? nCount : 0;
}

void CPosixNetPort::PurgeInput() {
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0 || !m_bTelnet)
        return;
    const std::vector<BYTE> request = CTelnetCodec::PurgeReceivedRequest();
    SendAll(fd, request.data(), request.size());
}

CSerialPort::WaitResult CPosixNetPort::WaitEvent(CEvent& stopEvent) {
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0)
        return kFailed;
    if (!m_pending.empty())
        return kReceived;
    pollfd fds[3] = {{fd, POLLIN, 0}, {stopEvent.PollFd(), POLLIN, 0}, {m_evClosing.PollFd(), POLLIN, 0}};
    for (;;) {
        int rc = poll(fds, 3, -1);
        CountWaitRound();
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return kFailed;
        }
        if (fds[2].revents & POLLIN)
            return kFailed;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            return kReceived; // the read tells data from the end of the connection
        if (fds[0].revents & POLLNVAL)
            return kFailed;
        if (fds[1].revents & POLLIN)
            return kStopped;
    }
}

int CPosixNetPort::Read(BYTE* pBuffer, int nMax) {
    if (nMax <= 0)
        return 0;
    std::shared_lock lock(m_lock);
    int fd = m_fd.load();
    if (fd < 0 || m_evClosing.TryAcquire())
        return -1;
    if (!m_pending.empty()) {
        const int n = std::min(nMax, static_cast<int>(m_pending.size()));
        std::memcpy(pBuffer, m_pending.data(), static_cast<size_t>(n));
        m_pending.erase(m_pending.begin(), m_pending.begin() + n);
        return n;
    }
    for (;;) {
        ssize_t n = recv(fd, pBuffer, static_cast<size_t>(nMax), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return 0;
        if (n <= 0)
            return -1; // 0: the server closed the connection; otherwise reset or unreachable
        if (!m_bTelnet)
            return static_cast<int>(n);
        m_replies.clear();
        const int nData = m_telnet.Decode(pBuffer, static_cast<int>(n), m_replies);
        if (!m_replies.empty())
            SendAll(fd, m_replies.data(), m_replies.size());
        return nData;
    }
}

} // namespace

std::unique_ptr<CSerialPort> CreateNetSerialPort() {
    return std::make_unique<CPosixNetPort>();
}
