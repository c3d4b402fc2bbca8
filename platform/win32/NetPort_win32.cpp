// A serial server on the network as the link's port, through Winsock: a non-blocking TCP
// connection, raw or with Telnet and the COM-PORT-OPTION (RFC 2217), as on Linux.
#include "platform/NetPort.h"

#include "platform/TelnetCodec.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The limit for one wait for room in the send buffer, not for a whole SendAll: each wait starts it
// afresh.
constexpr int kWriteRoomTimeoutMs = 1000;

// Rounds up, so that 0.3 ms left gives 1 and not 0: the callers take 0 to mean that the deadline
// has passed.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Splits the milliseconds as select wants them: 1500 becomes 1 s and 500000 µs.
timeval TimeValOf(int nMs) {
    timeval tv{};
    tv.tv_sec = nMs / 1000;
    tv.tv_usec = (nMs % 1000) * 1000;
    return tv;
}

// Winsock is started once for the process and left running until it ends.
bool StartWinsock() {
    // The static's initializer runs once even when several threads arrive together, and its result
    // is kept: after a failed start every later Open fails too.
    static const bool bStarted = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return bStarted;
}

// Besides what Winsock reports, WSAETIMEDOUT comes from ConnectOne itself when the deadline runs
// out.
EPortFailure FailureOfConnectError(int nError) {
    switch (nError) {
    case WSAECONNREFUSED:
        return EPortFailure::kRefused;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN:
    case WSAEADDRNOTAVAIL:
        return EPortFailure::kUnreachable;
    case WSAETIMEDOUT:
        return EPortFailure::kTimedOut;
    default:
        return EPortFailure::kOther;
    }
}

// The address in digits, without a reverse lookup that could take time. Empty when it cannot be
// formatted; Open then falls back to the address as typed.
std::string NumericAddress(const sockaddr* pAddr, size_t nLength, const std::string& strPort) {
    char szHost[NI_MAXHOST] = "";
    if (getnameinfo(pAddr, static_cast<socklen_t>(nLength), szHost, sizeof szHost, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        return "";
    return NetAddressText(szHost, strPort);
}

// Without TCP_NODELAY small writes could be held back to be joined with later ones; keep-alive
// probes let an idle connection notice a peer that vanished without closing. The results are
// ignored, since the connection works without either option.
void TuneSocket(SOCKET s) {
    BOOL bOn = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&bOn), sizeof bOn);
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&bOn), sizeof bOn);
}

// Tries one resolved address and returns a connected, non-blocking socket, or INVALID_SOCKET with
// the cause in nError. The caller owns the socket returned; on failure it is closed here. The
// deadline is that of the whole Open, so a slow address uses up the time of those after it.
SOCKET ConnectOne(const addrinfo& ai, Clock::time_point deadline, int& nError) {
    SOCKET s = socket(ai.ai_family, ai.ai_socktype, ai.ai_protocol);
    if (s == INVALID_SOCKET) {
        nError = WSAGetLastError();
        return INVALID_SOCKET;
    }
    // A child process that inherited the handle would keep the connection open after our
    // closesocket.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nNonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nNonBlocking);
    if (connect(s, ai.ai_addr, static_cast<int>(ai.ai_addrlen)) == 0)
        return s;
    nError = WSAGetLastError();
    // On a non-blocking socket WSAEWOULDBLOCK means that the connection is under way; any other
    // error is final.
    if (nError != WSAEWOULDBLOCK) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    // Winsock reports a connection made in the write set and a failed one in the except set, so
    // both are watched; with the write set alone a refusal would look like a timeout.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval tv = TimeValOf(MsLeft(deadline));
    const int rc = select(0, nullptr, &writable, &failed, &tv);
    if (rc == 0) {
        nError = WSAETIMEDOUT;
    } else if (rc > 0 && FD_ISSET(s, &writable)) {
        return s;
    } else {
        // The reason of a failed asynchronous connect is kept on the socket as SO_ERROR, not in
        // WSAGetLastError, which serves only when select itself failed.
        int nSoError = 0;
        int nLen = sizeof nSoError;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&nSoError), &nLen);
        nError = nSoError != 0 ? nSoError : WSAGetLastError();
    }
    closesocket(s);
    return INVALID_SOCKET;
}

// Every use of the socket holds m_lock shared, so a reader waiting in WaitEvent does not hold up a
// Write. Close takes it exclusively, after signalling m_hClosing to get the users out, so no
// socket is closed while a call is using it. The shared lock does not keep two readers apart:
// WaitEvent and Read belong to one thread at a time.
class CWin32NetPort final : public CSerialPort {
public:
    CWin32NetPort() {
        // Manual reset: once signalled it stays so for every thread that looks at it, until the
        // next Open resets it.
        m_hClosing = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hNetEvent = WSACreateEvent();
    }
    ~CWin32NetPort() override {
        Close();
        if (m_hClosing)
            CloseHandle(m_hClosing);
        if (m_hNetEvent != WSA_INVALID_EVENT)
            WSACloseEvent(m_hNetEvent);
    }

    bool Open(const std::string& strDevice) override;
    bool IsOpen() const override { return m_socket.load() != INVALID_SOCKET; }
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
    // Records the cause for LastFailure and returns false, so that Open can return the call
    // itself.
    bool Fail(EPortFailure failure, std::string strAddress) {
        m_lastFailure = failure;
        m_strFailureAddress = std::move(strAddress);
        return false;
    }
    bool SendAll(SOCKET s, const BYTE* pData, size_t nCount);
    bool AwaitComPortAnswer(SOCKET s, Clock::time_point deadline);

    std::shared_mutex m_lock;
    // Atomic because IsOpen and the first check in Close read it without m_lock.
    std::atomic<SOCKET> m_socket{INVALID_SOCKET};
    HANDLE m_hClosing = nullptr;
    WSAEVENT m_hNetEvent = WSA_INVALID_EVENT;
    // Writes, break and purge requests and the reader's Telnet replies may come from different
    // threads under the shared m_lock; this keeps the bytes of one SendAll together in the stream.
    std::mutex m_sendLock;
    // Set by Open before the socket is published; the other methods look at it only after finding
    // a valid socket.
    bool m_bTelnet = false;

    EPortFailure m_lastFailure = EPortFailure::kNone;
    std::string m_strFailureAddress;

    // Holds the state of the negotiation and of the decoding. Only Open and Read touch it; the
    // sending methods use its static functions.
    CTelnetCodec m_telnet;
    // Data that arrived during the negotiation in Open, already decoded; Read hands it out before
    // anything from the socket.
    std::vector<BYTE> m_pending;
    // Scratch for the answers that Decode produces, cleared before each use.
    std::vector<BYTE> m_replies;
};

// Works on a local socket and publishes it in m_socket only as the last step, so until then the
// other methods see a closed port. Each failure after the connect must therefore close the local
// socket itself. One deadline covers the connection attempts and the wait for the Telnet answer;
// the name lookup uses up part of it but is not cut short by it.
bool CWin32NetPort::Open(const std::string& strDevice) {
    Close();
    CNetPortName name;
    if (ParseNetPortName(strDevice, name) != ENetName::kValid)
        return Fail(EPortFailure::kNotFound, strDevice);
    const std::string strTyped = NetAddressText(name.strHost, name.strPort);
    if (!StartWinsock() || !m_hClosing || m_hNetEvent == WSA_INVALID_EVENT)
        return Fail(EPortFailure::kOther, strTyped);
    // The last Close left the event signalled; still set, it would make SendAll give up at its
    // first wait and Read report the end.
    ResetEvent(m_hClosing);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kNetConnectTimeoutMs);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* pList = nullptr;
    const int nResolve = getaddrinfo(name.strHost.c_str(), name.strPort.c_str(), &hints, &pList);
    if (nResolve != 0) {
        const bool bUnknown = nResolve == WSAHOST_NOT_FOUND || nResolve == WSATRY_AGAIN ||
                              nResolve == WSANO_DATA || nResolve == WSANO_RECOVERY;
        return Fail(bUnknown ? EPortFailure::kUnknownHost : EPortFailure::kOther, strTyped);
    }
    SOCKET s = INVALID_SOCKET;
    int nError = 0;
    std::string strAddress = strTyped;
    // The addresses are tried in the resolver's order until one connects or the time is up.
    // strAddress and nError keep the last one tried, which is what a failure reports.
    for (addrinfo* p = pList; p && s == INVALID_SOCKET; p = p->ai_next) {
        strAddress = NumericAddress(p->ai_addr, p->ai_addrlen, name.strPort);
        if (strAddress.empty())
            strAddress = strTyped;
        s = ConnectOne(*p, deadline, nError);
        if (MsLeft(deadline) == 0)
            break;
    }
    freeaddrinfo(pList);
    if (s == INVALID_SOCKET)
        return Fail(FailureOfConnectError(nError), strAddress);
    TuneSocket(s);

    m_bTelnet = name.bTelnet;
    m_telnet.Reset();
    m_pending.clear();
    if (m_bTelnet) {
        const std::vector<BYTE> opening = m_telnet.OpeningRequests();
        if (!SendAll(s, opening.data(), opening.size()) || !AwaitComPortAnswer(s, deadline)) {
            // A server that refuses the option does not serve a serial line; one that closes
            // the connection could not open its own.
            const CTelnetCodec::EComPort answer = m_telnet.ComPort();
            closesocket(s);
            if (answer == CTelnetCodec::kComPortRefused)
                return Fail(EPortFailure::kNotSerial, strAddress);
            return Fail(MsLeft(deadline) == 0 ? EPortFailure::kTimedOut : EPortFailure::kOther, strAddress);
        }
        // Sent only once the server has accepted the option, as they are subcommands of it.
        const std::vector<BYTE> settings = CTelnetCodec::LineSettings();
        if (!SendAll(s, settings.data(), settings.size())) {
            closesocket(s);
            return Fail(EPortFailure::kOther, strAddress);
        }
    }
    // Readiness and the end of the connection signal the event the reader waits on.
    WSAResetEvent(m_hNetEvent);
    // Data already waiting in the socket signals the event at once, so nothing that came in before
    // this call is missed.
    if (WSAEventSelect(s, m_hNetEvent, FD_READ | FD_CLOSE) != 0) {
        closesocket(s);
        return Fail(EPortFailure::kOther, strAddress);
    }
    m_lastFailure = EPortFailure::kNone;
    m_strFailureAddress.clear();
    std::unique_lock lock(m_lock);
    m_socket.store(s);
    return true;
}

// Feeds what the server sends to the codec until the option is accepted or refused, the deadline
// passes or the connection ends; true only for accepted. Decode works in place and leaves the data
// at the front: of 12 bytes with 9 of negotiation, nData is 3 and those 3 go to m_pending.
bool CWin32NetPort::AwaitComPortAnswer(SOCKET s, Clock::time_point deadline) {
    BYTE buffer[512];
    while (m_telnet.ComPort() == CTelnetCodec::kComPortAsked) {
        const int nLeft = MsLeft(deadline);
        if (nLeft == 0)
            return false;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval tv = TimeValOf(nLeft);
        if (select(0, &readable, nullptr, nullptr, &tv) <= 0)
            return false;
        const int n = recv(s, reinterpret_cast<char*>(buffer), sizeof buffer, 0);
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        if (n <= 0)
            return false;
        m_replies.clear();
        const int nData = m_telnet.Decode(buffer, n, m_replies);
        m_pending.insert(m_pending.end(), buffer, buffer + nData);
        if (!m_replies.empty() && !SendAll(s, m_replies.data(), m_replies.size()))
            return false;
    }
    return m_telnet.ComPort() == CTelnetCodec::kComPortAccepted;
}

// Sends all of the bytes or returns false, in which case some may already have gone out. When send
// takes 300 of 500 bytes, the next round goes on at 300 with the other 200.
bool CWin32NetPort::SendAll(SOCKET s, const BYTE* pData, size_t nCount) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    size_t nDone = 0;
    bool bWaited = false;
    while (nDone < nCount) {
        const int n =
            send(s, reinterpret_cast<const char*>(pData + nDone), static_cast<int>(nCount - nDone), 0);
        if (n > 0) {
            nDone += static_cast<size_t>(n);
            bWaited = false;
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        // Rounds without progress count as one wait; only bytes taken in between start a new one.
        if (!bWaited)
            CountRoomWait();
        bWaited = true;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval tv = TimeValOf(kWriteRoomTimeoutMs);
        const int rc = select(0, nullptr, &writable, nullptr, &tv);
        // select cannot watch an event handle, so a Close is noticed only after the wait, up to
        // kWriteRoomTimeoutMs later.
        if (rc <= 0 || WaitForSingleObject(m_hClosing, 0) == WAIT_OBJECT_0) {
            // A server that stopped taking bytes is given up as a whole, rather than losing half
            // a command in the middle of the stream.
            if (rc == 0)
                shutdown(s, SD_BOTH);
            return false;
        }
    }
    return true;
}

// A raw connection has no way to carry the request, so nothing is sent there.
void CWin32NetPort::SetBreak() {
    std::shared_lock lock(m_lock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET || !m_bTelnet)
        return;
    const std::vector<BYTE> request = CTelnetCodec::BreakOnRequest();
    SendAll(s, request.data(), request.size());
}

// May be called at any time and more than once.
void CWin32NetPort::Close() {
    if (m_socket.load() == INVALID_SOCKET)
        return;
    // Must come before the exclusive lock: WaitEvent holds m_lock shared during an endless wait,
    // and only this event gets it out.
    SetEvent(m_hClosing);
    std::unique_lock lock(m_lock);
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    // Another Close may have taken the socket while this one waited for the lock.
    if (s == INVALID_SOCKET)
        return;
    shutdown(s, SD_SEND);
    char buffer[4096];
    // Closing a socket with unread input can reset the connection and lose what was just sent, so
    // the input is drained first. The socket is non-blocking: the loop ends as soon as nothing is
    // waiting.
    while (recv(s, buffer, sizeof buffer, 0) > 0) {
    }
    closesocket(s);
}

// All or nothing in its result: nCount or 0. The count is that of the caller's bytes, not of the
// escaped ones: 4 bytes that become 5 on the wire still return 4.
int CWin32NetPort::Write(const BYTE* pData, int nCount) {
    std::shared_lock lock(m_lock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET || nCount <= 0)
        return 0;
    if (!m_bTelnet)
        return SendAll(s, pData, static_cast<size_t>(nCount)) ? nCount : 0;
    std::vector<BYTE> escaped;
    escaped.reserve(static_cast<size_t>(nCount) + 8);
    CTelnetCodec::Escape(pData, nCount, escaped);
    return SendAll(s, escaped.data(), escaped.size()) ? nCount : 0;
}

void CWin32NetPort::PurgeInput() {
    std::shared_lock lock(m_lock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET || !m_bTelnet)
        return;
    const std::vector<BYTE> request = CTelnetCodec::PurgeReceivedRequest();
    SendAll(s, request.data(), request.size());
}

// Holds m_lock shared for the whole wait, which leaves writers free to send.
CSerialPort::WaitResult CWin32NetPort::WaitEvent(CEvent& stopEvent) {
    std::shared_lock lock(m_lock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET)
        return kFailed;
    // These bytes have left the socket already, so no network event would announce them.
    if (!m_pending.empty())
        return kReceived;
    // The closing port first, so that a flood cannot hold off the Close; data before the stop.
    HANDLE handles[3] = {m_hClosing, m_hNetEvent, static_cast<HANDLE>(stopEvent.NativeHandle())};
    for (;;) {
        const DWORD rc = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
        CountWaitRound();
        if (rc == WAIT_OBJECT_0)
            return kFailed;
        if (rc == WAIT_OBJECT_0 + 1) {
            // The call also clears the record and resets the event. Winsock reports FD_READ again
            // only after a recv, so the caller has to follow kReceived with a Read.
            WSANETWORKEVENTS events{};
            if (WSAEnumNetworkEvents(s, m_hNetEvent, &events) != 0)
                return kFailed;
            if (events.lNetworkEvents & (FD_READ | FD_CLOSE))
                return kReceived; // the read tells data from the end of the connection
            continue;
        }
        if (rc == WAIT_OBJECT_0 + 2)
            return kStopped;
        return kFailed;
    }
}

// Returns the number of data bytes, 0 when there is nothing for the caller now, or -1 when the
// port is closing or the connection has ended. With Telnet, 0 also comes when everything received
// was negotiation.
int CWin32NetPort::Read(BYTE* pBuffer, int nMax) {
    if (nMax <= 0)
        return 0;
    std::shared_lock lock(m_lock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET || WaitForSingleObject(m_hClosing, 0) == WAIT_OBJECT_0)
        return -1;
    // Already decoded, so it must not pass through Decode again. With 10 bytes pending and nMax 4,
    // 4 are returned and 6 stay for the next call.
    if (!m_pending.empty()) {
        const int n = std::min(nMax, static_cast<int>(m_pending.size()));
        std::memcpy(pBuffer, m_pending.data(), static_cast<size_t>(n));
        m_pending.erase(m_pending.begin(), m_pending.begin() + n);
        return n;
    }
    const int n = recv(s, reinterpret_cast<char*>(pBuffer), nMax, 0);
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
        return 0;
    if (n <= 0)
        return -1; // 0: the server closed the connection; otherwise reset or unreachable
    if (!m_bTelnet)
        return n;
    m_replies.clear();
    // Decodes in place: the data ends up at the front of pBuffer, and commands split between two
    // reads are left to the codec's state.
    const int nData = m_telnet.Decode(pBuffer, n, m_replies);
    if (!m_replies.empty())
        SendAll(s, m_replies.data(), m_replies.size());
    return nData;
}

} // namespace

// The port comes back closed; Open connects it.
std::unique_ptr<CSerialPort> CreateNetSerialPort() {
    return std::make_unique<CWin32NetPort>();
}
