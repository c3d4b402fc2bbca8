/*
 * Builds the Telnet byte sequences for an RFC 2217 server and strips the Telnet commands out of
 * what the server sends. Decode runs received bytes through a state machine kept in the object and
 * passes each completed option request to Negotiate, which updates the per-option flags and
 * appends answers for the caller to send. On a new connection Reset comes before OpeningRequests,
 * since the flags set there decide which of the server's answers need no reply.
 */
#include "platform/TelnetCodec.h"

#include <cstring>

namespace {

constexpr BYTE kIac = 255;
constexpr BYTE kDont = 254;
constexpr BYTE kDo = 253;
constexpr BYTE kWont = 252;
constexpr BYTE kWill = 251;
constexpr BYTE kSb = 250;
constexpr BYTE kSe = 240;

constexpr BYTE kOptBinary = 0;
constexpr BYTE kOptSuppressGoAhead = 3;
constexpr BYTE kOptComPort = 44;

// COM-PORT-OPTION commands of the client (the server answers with the same plus 100).
constexpr BYTE kSetBaudRate = 1;
constexpr BYTE kSetDataSize = 2;
constexpr BYTE kSetParity = 3;
constexpr BYTE kSetStopSize = 4;
constexpr BYTE kSetControl = 5;
constexpr BYTE kPurgeData = 12;

constexpr BYTE kParityNone = 1;
constexpr BYTE kStopBits1 = 1;
constexpr BYTE kControlNoFlowControl = 1;
constexpr BYTE kControlBreakOn = 5;
constexpr BYTE kPurgeReceiveBuffer = 1;

constexpr unsigned long kBaudRate = 19200;

// The options we enable on our side when asked, and those we let the server enable.
bool WeWill(BYTE byOption) {
    return byOption == kOptBinary || byOption == kOptSuppressGoAhead || byOption == kOptComPort;
}
// The COM-PORT-OPTION is offered by our side only, so a server's WILL 44 is answered with DONT 44.
bool WeLetHim(BYTE byOption) {
    return byOption == kOptBinary || byOption == kOptSuppressGoAhead;
}

// The value is escaped because a 255 in it would otherwise be read as the start of a command; the
// frame around it must stay unescaped. A data size of 8 becomes 255 250 44 2 8 255 240.
void AppendComPortCommand(std::vector<BYTE>& out, BYTE byCommand, const std::vector<BYTE>& value) {
    out.insert(out.end(), {kIac, kSb, kOptComPort, byCommand});
    CTelnetCodec::Escape(value.data(), static_cast<int>(value.size()), out);
    out.insert(out.end(), {kIac, kSe});
}

} // namespace

void CTelnetCodec::Reset() {
    // A command cut off by the end of the old connection must not swallow the first bytes of the
    // new one.
    m_state = kData;
    m_byVerb = 0;
    std::memset(m_bUs, 0, sizeof m_bUs);
    std::memset(m_bHim, 0, sizeof m_bHim);
    std::memset(m_bAskedWill, 0, sizeof m_bAskedWill);
    std::memset(m_bAskedDo, 0, sizeof m_bAskedDo);
    m_comPort = kComPortAsked;
}

std::vector<BYTE> CTelnetCodec::OpeningRequests() {
    // Only the asking is noted; m_bUs and m_bHim stay unchanged until the server's answer reaches
    // Negotiate.
    m_bAskedWill[kOptBinary] = m_bAskedDo[kOptBinary] = true;
    m_bAskedWill[kOptSuppressGoAhead] = m_bAskedDo[kOptSuppressGoAhead] = true;
    m_bAskedWill[kOptComPort] = true;
    return {kIac, kWill, kOptBinary,          kIac, kDo,   kOptBinary, kIac, kWill, kOptSuppressGoAhead,
            kIac, kDo,   kOptSuppressGoAhead, kIac, kWill, kOptComPort};
}

std::vector<BYTE> CTelnetCodec::LineSettings() {
    std::vector<BYTE> out;
    // The rate goes out as four bytes, highest first: 19200 is 0x4B00, so 0, 0, 75, 0.
    AppendComPortCommand(out, kSetBaudRate,
                         {static_cast<BYTE>(kBaudRate >> 24), static_cast<BYTE>(kBaudRate >> 16),
                          static_cast<BYTE>(kBaudRate >> 8), static_cast<BYTE>(kBaudRate)});
    AppendComPortCommand(out, kSetDataSize, {8});
    AppendComPortCommand(out, kSetParity, {kParityNone});
    AppendComPortCommand(out, kSetStopSize, {kStopBits1});
    AppendComPortCommand(out, kSetControl, {kControlNoFlowControl});
    return out;
}

std::vector<BYTE> CTelnetCodec::PurgeReceivedRequest() {
    std::vector<BYTE> out;
    AppendComPortCommand(out, kPurgeData, {kPurgeReceiveBuffer});
    return out;
}

std::vector<BYTE> CTelnetCodec::BreakOnRequest() {
    std::vector<BYTE> out;
    AppendComPortCommand(out, kSetControl, {kControlBreakOn});
    return out;
}

void CTelnetCodec::Escape(const BYTE* pData, int nCount, std::vector<BYTE>& out) {
    for (int i = 0; i < nCount; ++i) {
        out.push_back(pData[i]);
        if (pData[i] == kIac)
            out.push_back(kIac);
    }
}

// Answers as RFC 854 asks: a request that changes nothing is not answered, so that two ends
// never loop; one that changes an option is acknowledged unless it answers our own request.
void CTelnetCodec::Negotiate(BYTE byVerb, BYTE byOption, std::vector<BYTE>& replies) {
    auto reply = [&](BYTE byAnswer) { replies.insert(replies.end(), {kIac, byAnswer, byOption}); };
    switch (byVerb) {
    case kDo:
        if (byOption == kOptComPort)
            m_comPort = kComPortAccepted;
        if (!WeWill(byOption))
            reply(kWont);
        else if (!m_bUs[byOption]) {
            m_bUs[byOption] = true;
            // With our WILL 0 outstanding, the server's DO 0 is its answer and gets no reply; an
            // unasked DO 0 gets WILL 0.
            if (!m_bAskedWill[byOption])
                reply(kWill);
        }
        m_bAskedWill[byOption] = false;
        break;
    case kDont:
        if (byOption == kOptComPort)
            m_comPort = kComPortRefused;
        // A DONT that refuses our request finds the option still off and gets no reply. The asked
        // flag is cleared all the same, so that a later DO counts as the server's own request and
        // is acknowledged.
        if (m_bUs[byOption]) {
            m_bUs[byOption] = false;
            reply(kWont);
        }
        m_bAskedWill[byOption] = false;
        break;
    case kWill:
        if (!WeLetHim(byOption))
            reply(kDont);
        else if (!m_bHim[byOption]) {
            m_bHim[byOption] = true;
            if (!m_bAskedDo[byOption])
                reply(kDo);
        }
        m_bAskedDo[byOption] = false;
        break;
    case kWont:
        if (m_bHim[byOption]) {
            m_bHim[byOption] = false;
            reply(kDont);
        }
        m_bAskedDo[byOption] = false;
        break;
    default:
        break;
    }
}

// Writing in place works because nOut never passes i: each input byte yields at most one output
// byte. For example, 65 255 255 66 becomes 65 255 66 and the result is 3.
int CTelnetCodec::Decode(BYTE* pData, int nCount, std::vector<BYTE>& replies) {
    int nOut = 0;
    for (int i = 0; i < nCount; ++i) {
        const BYTE by = pData[i];
        switch (m_state) {
        case kData:
            if (by == kIac)
                m_state = kCommand;
            else
                pData[nOut++] = by;
            break;
        case kCommand:
            if (by == kIac) {
                pData[nOut++] = by; // an escaped 0xFF of the data
                m_state = kData;
            } else if (by == kWill || by == kWont || by == kDo || by == kDont) {
                m_byVerb = by;
                m_state = kOption;
            } else if (by == kSb) {
                m_state = kSub;
            } else {
                m_state = kData; // NOP, data mark, go ahead, are-you-there and the like
            }
            break;
        case kOption:
            // The verb was kept in m_byVerb because the option byte may arrive only with the next
            // call.
            Negotiate(m_byVerb, by, replies);
            m_state = kData;
            break;
        case kSub:
            // The server's answers to our COM-PORT-OPTION commands and its notifications, and any
            // other subnegotiation: nothing the host acts on.
            if (by == kIac)
                m_state = kSubCommand;
            break;
        case kSubCommand:
            if (by == kSe)
                m_state = kData;
            else if (by == kIac)
                m_state = kSub; // an escaped 0xFF inside the subnegotiation
            else {
                // A command inside a subnegotiation ends it (the server broke it off).
                m_state = kCommand;
                // Steps back so that the same byte is read again as the command after the 255
                // already seen: in 255 250 44 255 251 1 the 251 becomes a WILL for option 1.
                --i;
            }
            break;
        }
    }
    return nOut;
}
