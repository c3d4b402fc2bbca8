// Network peers for the tests of network serial ports (POSIX only): a real ser2net in front of
// pseudo-terminals, byte-level relays that delay or split the traffic, and a scripted Telnet
// server that sends stray options. Everything listens on 127.0.0.1 only, on ports found free by
// binding to port 0.
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0 and released).
int FreeLocalPort();
// A listening socket on 127.0.0.1 with a port of the system's choice; its port in nPort.
int ListenLocal(int& nPort, int nBacklog = 8);

inline const char* Ser2NetPath() {
    return "/usr/sbin/ser2net";
}
bool Ser2NetInstalled();

// ser2net with one connection per line: raw TCP or telnet(rfc2217), each to a device at
// 19 200 8N1. Started by Start, stopped by its pid (SIGTERM, or Kill with any signal).
class CSer2Net {
public:
    struct CLine {
        bool bTelnet = false;
        std::string strDevice;
        int nPort = 0; // chosen by Start
    };
    CSer2Net(std::string strDir, std::vector<CLine> lines)
        : m_lines(std::move(lines)), m_strDir(std::move(strDir)) {}
    ~CSer2Net() { Stop(); }
    CSer2Net(const CSer2Net&) = delete;
    CSer2Net& operator=(const CSer2Net&) = delete;

    // Writes the configuration and starts ser2net; true once every port takes connections.
    // Ports that another program took meanwhile are replaced by new ones (up to three tries).
    // bSamePorts: keeps the ports of the last start (a restart).
    bool Start(bool bSamePorts = false);
    void Kill(int nSignal);
    void Stop();
    // The port name zelkor-cli takes for line i.
    std::string PortName(size_t i) const;

    pid_t m_pid = -1;
    std::vector<CLine> m_lines;

private:
    bool StartOnce();
    const std::string m_strDir;
};

// A relay between a client and 127.0.0.1:nTarget, one connection at a time, in a thread of its
// own. kDelay holds every byte nDelayMs before passing it on (both ways), so that the line seems
// that far away; kSplit passes every byte in a write of its own.
class CTcpRelay {
public:
    enum EMode { kDelay, kSplit };
    CTcpRelay(int nTarget, EMode mode, int nDelayMs = 50);
    ~CTcpRelay();
    CTcpRelay(const CTcpRelay&) = delete;
    CTcpRelay& operator=(const CTcpRelay&) = delete;

    int Port() const { return m_nPort; }
    // Writes to either side (each a separate write in kSplit mode).
    unsigned long Writes() const { return m_nWrites.load(); }

private:
    void Run();
    void Relay(int fdClient);

    int m_nTarget;
    EMode m_mode;
    int m_nDelayMs;
    int m_fdListen = -1;
    int m_nPort = 0;
    int m_fdStop = -1; // eventfd
    std::atomic<unsigned long> m_nWrites{0};
    std::thread m_thread;
};

// A Telnet server in front of a pseudo-terminal, as a device server with RFC 2217 would be,
// but with stray Telnet traffic: at the connection it asks for and offers options the host has no
// use for, and it puts commands, option offers and subnegotiations between the data bytes it
// passes on. It records what the host sent besides data.
class CStrayTelnetServer {
public:
    explicit CStrayTelnetServer(std::string strDevice);
    ~CStrayTelnetServer();
    CStrayTelnetServer(const CStrayTelnetServer&) = delete;
    CStrayTelnetServer& operator=(const CStrayTelnetServer&) = delete;

    int Port() const { return m_nPort; }
    // The host's negotiation (IAC verb option, three bytes each) and subnegotiations (IAC SB ...
    // IAC SE, with any doubled 0xFF as sent), in the order received, over every connection.
    std::vector<std::vector<BYTE>> Commands();
    // The data bytes from the host after the Telnet escapes were undone.
    std::vector<BYTE> Data();

private:
    void Run();
    void Serve(int fdClient, int fdDevice);
    void FromHost(const BYTE* p, size_t n, int fdDevice);

    std::string m_strDevice;
    int m_fdListen = -1;
    int m_nPort = 0;
    int m_fdStop = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::vector<BYTE>> m_commands;
    std::vector<BYTE> m_data;
    // Parser of the host's stream.
    int m_nState = 0;
    std::vector<BYTE> m_current;
};

// zelkor-cli in the background with standard output in a file, for faults made mid-operation.
class CCliChild {
public:
    CCliChild(const std::vector<std::string>& args, const std::string& strDir);
    ~CCliChild();
    CCliChild(const CCliChild&) = delete;
    CCliChild& operator=(const CCliChild&) = delete;

    // Waits (at most nSeconds) until standard output holds the text.
    bool WaitForOutput(const std::string& strText, int nSeconds = 20);
    // The exit status; -1 when it did not end within nSeconds (it is then killed).
    int WaitForExit(int nSeconds);
    std::string Output() const;
    std::string Errors() const;

    pid_t m_pid = -1;

private:
    std::string m_strDir;
};
