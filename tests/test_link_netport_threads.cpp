// The system's port on network names, against a peer played by the test on 127.0.0.1: what goes
// on the wire in both modes, a server that refuses the COM port option or goes away, a port that
// opens again, and a wait that a Close from another thread ends.
#include "platform/NetPort.h"
#include "platform/SerialPort.h"
#include "platform/TelnetCodec.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// The peer's sockets, on Winsock as on POSIX.
#ifdef _WIN32
using Sock = SOCKET;
const Sock kNoSock = INVALID_SOCKET;
void CloseSock(Sock s) {
    closesocket(s);
}
constexpr int kNoSignal = 0;
const bool g_bWinsock = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
#else
using Sock = int;
const Sock kNoSock = -1;
void CloseSock(Sock s) {
    close(s);
}
constexpr int kNoSignal = MSG_NOSIGNAL;
#endif

Sock ListenOn(int& nPort) {
    Sock s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof addr;
    if (s == kNoSock || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 4) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0)
        return kNoSock;
    nPort = ntohs(addr.sin_port);
    return s;
}

bool Readable(Sock s, int nMs) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval tv{nMs / 1000, (nMs % 1000) * 1000};
    return select(static_cast<int>(s + 1), &readable, nullptr, nullptr, &tv) > 0;
}

constexpr BYTE kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDo = 253, kDont = 254;

class NetPortPeer : public ::testing::Test {
protected:
    void SetUp() override {
        m_fdListen = ListenOn(m_nPort);
        ASSERT_NE(m_fdListen, kNoSock);
    }
    void TearDown() override {
        if (m_fdPeer != kNoSock)
            CloseSock(m_fdPeer);
        if (m_fdListen != kNoSock)
            CloseSock(m_fdListen);
    }
    std::string Name(bool bTelnet) const {
        return (bTelnet ? "rfc2217://127.0.0.1:" : "net:127.0.0.1:") + std::to_string(m_nPort);
    }
    // Opens the port while the test's peer accepts it and, in Telnet mode, answers the request
    // for the COM port option with answer.
    bool OpenWith(CSerialPort& port, bool bTelnet, const std::vector<BYTE>& answer = {kIac, kDo, 44}) {
        std::thread peer([&] {
            m_fdPeer = accept(m_fdListen, nullptr, nullptr);
            if (bTelnet) {
                m_opening = Receive(15);
                Send(answer);
            }
        });
        const bool bOpen = port.Open(Name(bTelnet));
        peer.join();
        if (bOpen && bTelnet)
            m_settings = Receive(38);
        return bOpen;
    }
    // Up to nCount bytes from the host, 2 s at most between two of them.
    std::vector<BYTE> Receive(size_t nCount) {
        std::vector<BYTE> out;
        char buffer[256];
        while (out.size() < nCount && Readable(m_fdPeer, 2000)) {
            const int n = static_cast<int>(
                recv(m_fdPeer, buffer, static_cast<int>(std::min(sizeof buffer, nCount - out.size())), 0));
            if (n <= 0)
                break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    void Send(const std::vector<BYTE>& bytes) {
        const auto n = send(m_fdPeer, reinterpret_cast<const char*>(bytes.data()),
                            static_cast<int>(bytes.size()), kNoSignal);
        ASSERT_EQ(static_cast<size_t>(n), bytes.size());
    }
    // Waits for input and reads it, as the reader thread does.
    int WaitAndRead(CSerialPort& port, BYTE* pBuffer, int nMax) {
        CEvent stop(false, true);
        for (int nRound = 0; nRound < 100; ++nRound) {
            if (port.WaitEvent(stop) != CSerialPort::kReceived)
                return -2;
            const int n = port.Read(pBuffer, nMax);
            if (n != 0)
                return n;
        }
        return 0;
    }

    Sock m_fdListen = kNoSock;
    int m_nPort = 0;
    Sock m_fdPeer = kNoSock;
    std::vector<BYTE> m_opening, m_settings;
};

TEST_F(NetPortPeer, RawModeCarriesTheBytesOfTheLineUnchanged) {
    auto pPort = CreateSystemSerialPort("");
    ASSERT_TRUE(OpenWith(*pPort, false));
    const std::vector<BYTE> bytes = {0x01, 0xFF, 0x00, 0xFF, 0xFF, 0x85};
    EXPECT_EQ(pPort->Write(bytes.data(), static_cast<int>(bytes.size())), 6);
    EXPECT_EQ(Receive(6), bytes);
    Send(bytes);
    BYTE buffer[16];
    std::vector<BYTE> got;
    while (got.size() < bytes.size()) {
        const int n = WaitAndRead(*pPort, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, bytes);
    pPort->PurgeInput(); // nothing to say on a raw line
    pPort->SetBreak();
    pPort->Close();
    EXPECT_TRUE(Receive(1).empty());
}

TEST_F(NetPortPeer, TelnetModeEscapesDataAndCarriesPurgeAndBreak) {
    auto pPort = CreateSystemSerialPort("");
    ASSERT_TRUE(OpenWith(*pPort, true));
    EXPECT_EQ(m_opening, (std::vector<BYTE>{kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac, kDo, 3, kIac,
                                            kWill, 44}));
    EXPECT_EQ(m_settings, CTelnetCodec::LineSettings());

    const std::vector<BYTE> bytes = {0x3F, 0xFF, 0x02};
    EXPECT_EQ(pPort->Write(bytes.data(), 3), 3);
    EXPECT_EQ(Receive(4), (std::vector<BYTE>{0x3F, 0xFF, 0xFF, 0x02}));
    pPort->PurgeInput();
    EXPECT_EQ(Receive(7), CTelnetCodec::PurgeReceivedRequest());

    // A data 0xFF between negotiation: the data comes out, the unknown option is refused.
    Send({0x10, kIac, kIac, kIac, kWill, 99, 0x20});
    BYTE buffer[16];
    std::vector<BYTE> got;
    while (got.size() < 3) {
        const int n = WaitAndRead(*pPort, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, (std::vector<BYTE>{0x10, 0xFF, 0x20}));
    EXPECT_EQ(Receive(3), (std::vector<BYTE>{kIac, kDont, 99}));

    pPort->SetBreak();
    EXPECT_EQ(Receive(7), CTelnetCodec::BreakOnRequest());
    pPort->Close();
}

TEST_F(NetPortPeer, ServerThatRefusesTheComPortOptionIsNoSerialPort) {
    auto pPort = CreateSystemSerialPort("");
    EXPECT_FALSE(OpenWith(*pPort, true, {kIac, kDont, 44}));
    EXPECT_EQ(pPort->LastFailure(), EPortFailure::kNotSerial);
    EXPECT_EQ(pPort->LastFailureAddress(), "127.0.0.1:" + std::to_string(m_nPort));
}

// The server goes away: the read reports the failed port (the reader then sleeps on the stop),
// and the same name opens again once the server is back.
TEST_F(NetPortPeer, ServerGoneFailsTheReadAndThePortOpensAgain) {
    for (bool bTelnet : {false, true}) {
        SCOPED_TRACE(bTelnet);
        auto pPort = CreateSystemSerialPort("");
        ASSERT_TRUE(OpenWith(*pPort, bTelnet));
        CloseSock(m_fdPeer);
        m_fdPeer = kNoSock;
        BYTE buffer[16];
        EXPECT_EQ(WaitAndRead(*pPort, buffer, sizeof buffer), -1);
        pPort->Write(buffer, 1); // into the gone connection: lost, and no SIGPIPE
        ASSERT_TRUE(OpenWith(*pPort, bTelnet));
        Send({0x55});
        EXPECT_EQ(WaitAndRead(*pPort, buffer, sizeof buffer), 1);
        EXPECT_EQ(buffer[0], 0x55);
        pPort->Close();
        CloseSock(m_fdPeer);
        m_fdPeer = kNoSock;
    }
}

TEST_F(NetPortPeer, CloseFromAnotherThreadEndsAWait) {
    auto pPort = CreateSystemSerialPort("");
    ASSERT_TRUE(OpenWith(*pPort, false));
    CEvent stop(false, true);
    CSerialPort::WaitResult result = CSerialPort::kReceived;
    std::thread reader([&] { result = pPort->WaitEvent(stop); });
    // The wait may begin before or after the close; either way it reports the failed port.
    pPort->Close();
    reader.join();
    EXPECT_EQ(result, CSerialPort::kFailed);
    EXPECT_FALSE(pPort->IsOpen());
}

TEST_F(NetPortPeer, StopEventEndsAWaitWithNothingReceived) {
    auto pPort = CreateSystemSerialPort("");
    ASSERT_TRUE(OpenWith(*pPort, true));
    CEvent stop(false, true);
    CSerialPort::WaitResult result = CSerialPort::kReceived;
    std::thread reader([&] { result = pPort->WaitEvent(stop); });
    stop.SetEvent();
    reader.join();
    EXPECT_EQ(result, CSerialPort::kStopped);
    const unsigned long nRounds = pPort->WaitRounds();
    EXPECT_GE(nRounds, 1u);
    EXPECT_LE(nRounds, 2u); // slept, not spun
    pPort->Close();
}

} // namespace
