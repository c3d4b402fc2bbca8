// The Telnet side of a network serial port in RFC 2217 mode: the requests the host sends when it
// opens the connection (binary both ways, suppress-go-ahead, the COM-PORT-OPTION with 19 200 baud
// 8N1 and no flow control), the escaping of 0xFF in data, and the decoding of what the server
// sends: data bytes come out, option negotiation is answered, subnegotiations and other commands
// are dropped. Plain bytes in and out, no I/O, so both systems' ports share it.
#pragma once

#include "platform/Types.h"

#include <vector>

class CTelnetCodec {
public:
    enum EComPort {
        kComPortAsked,    // WILL COM-PORT-OPTION sent, no answer yet
        kComPortAccepted, // the server said DO
        kComPortRefused,  // the server said DONT
    };

    // Forgets every option state, for a new connection.
    void Reset();
    // What the host sends first on a new connection; marks those options as asked for.
    std::vector<BYTE> OpeningRequests();
    // 19 200 baud, 8 data bits, no parity, 1 stop bit, no flow control.
    static std::vector<BYTE> LineSettings();
    // Asks the server to drop what it holds of data received from the line and not yet sent on.
    static std::vector<BYTE> PurgeReceivedRequest();
    // Asks the server to put the line into the break state.
    static std::vector<BYTE> BreakOnRequest();
    // Appends pData with every 0xFF doubled.
    static void Escape(const BYTE* pData, int nCount, std::vector<BYTE>& out);

    // Decodes nCount received bytes in place (the data never grows) and returns the count of data
    // bytes left at the front of pData. Answers to the server's negotiation are appended to
    // replies. A command split across reads is carried over to the next call.
    int Decode(BYTE* pData, int nCount, std::vector<BYTE>& replies);

    EComPort ComPort() const { return m_comPort; }

private:
    enum EState { kData, kCommand, kOption, kSub, kSubCommand };
    void Negotiate(BYTE byVerb, BYTE byOption, std::vector<BYTE>& replies);

    EState m_state = kData;
    BYTE m_byVerb = 0;
    // Per option: enabled on our side / on the server's, and whether we asked and await an answer.
    bool m_bUs[256] = {};
    bool m_bHim[256] = {};
    bool m_bAskedWill[256] = {};
    bool m_bAskedDo[256] = {};
    EComPort m_comPort = kComPortAsked;
};
