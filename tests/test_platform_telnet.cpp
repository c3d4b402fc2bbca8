// The names of network ports and the Telnet side of RFC 2217 mode, as plain bytes: escaping both
// ways, the answers to the server's option negotiation, and commands cut apart between reads.
#include "platform/NetPort.h"
#include "platform/TelnetCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr BYTE kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
// These three commands are two bytes long, with no option byte after them, unlike WILL, WONT, DO
// and DONT, which take a third. A decoder that skipped three bytes here would swallow a data byte.
constexpr BYTE kNop = 241, kDataMark = 242, kAyt = 246;

TEST(NetPortNames, NamesTellTheirKindHostAndPort) {
    struct CCase {
        const char* pszName;
        ENetName kind;
        // This field, the host and the port are compared only in rows whose kind is kValid.
        bool bTelnet;
        const char* pszHost;
        const char* pszPort;
    };
    // The rows sit on the edges of the rules: port 65535 is valid while 0 and 65536 are malformed,
    // and the scheme matches in capitals too. A host that itself contains colons needs brackets,
    // since otherwise the colon before the port could not be told from the others. A name without
    // either prefix, even "network:host:1", is kNotNet rather than malformed.
    const CCase cases[] = {
        {"net:192.168.1.20:4001", ENetName::kValid, false, "192.168.1.20", "4001"},
        {"rfc2217://station-3.line.local:2217", ENetName::kValid, true, "station-3.line.local", "2217"},
        {"RFC2217://host:1", ENetName::kValid, true, "host", "1"},
        {"net:[fe80::1%eth0]:65535", ENetName::kValid, false, "fe80::1%eth0", "65535"},
        {"rfc2217://[::1]:2000", ENetName::kValid, true, "::1", "2000"},
        {"/dev/ttyUSB0", ENetName::kNotNet, false, "", ""},
        {"COM3", ENetName::kNotNet, false, "", ""},
        {"sim", ENetName::kNotNet, false, "", ""},
        {"network:host:1", ENetName::kNotNet, false, "", ""},
        {"net:host", ENetName::kMalformed, false, "", ""},
        {"net:host:0", ENetName::kMalformed, false, "", ""},
        {"net:host:65536", ENetName::kMalformed, false, "", ""},
        {"net:host:12x", ENetName::kMalformed, false, "", ""},
        {"net::4001", ENetName::kMalformed, false, "", ""},
        {"net:::1:4001", ENetName::kMalformed, false, "", ""},
        {"net:[::1:4001", ENetName::kMalformed, false, "", ""},
        {"net:-oProxyCommand=x:22", ENetName::kMalformed, false, "", ""},
        {"net:host name:22", ENetName::kMalformed, false, "", ""},
        {"rfc2217://host:22/", ENetName::kMalformed, true, "", ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A new object for each row, so that no field left by an earlier name can satisfy a later
        // check.
        CNetPortName name;
        EXPECT_EQ(ParseNetPortName(c.pszName, name), c.kind);
        if (c.kind != ENetName::kValid)
            continue;
        EXPECT_EQ(name.bTelnet, c.bTelnet);
        EXPECT_EQ(name.strHost, c.pszHost);
        EXPECT_EQ(name.strPort, c.pszPort);
    }
    // The way back from the parsed parts: the brackets dropped by parsing return when the host has
    // colons, and an IPv4 address gets none.
    EXPECT_EQ(NetAddressText("::1", "2000"), "[::1]:2000");
    EXPECT_EQ(NetAddressText("10.0.0.2", "4001"), "10.0.0.2:4001");
}

TEST(TelnetCodec, OpeningAsksForBinarySuppressGoAheadAndTheComPortAt19200_8N1) {
    CTelnetCodec codec;
    // Telnet agrees each direction of an option separately, so binary (0) and suppress go-ahead
    // (3) are both offered with WILL and asked for with DO. The COM port option (44) is only
    // offered.
    EXPECT_EQ(codec.OpeningRequests(), (std::vector<BYTE>{kIac, kWill, 0, kIac, kDo, 0, kIac, kWill, 3, kIac,
                                                          kDo, 3, kIac, kWill, 44}));
    // The baud rate travels as four bytes, highest first: 0x4B00 is 75 * 256 = 19200. Each setting
    // is a subnegotiation of its own, closed by IAC SE.
    EXPECT_EQ(CTelnetCodec::LineSettings(),
              (std::vector<BYTE>{kIac, kSb, 44, 1, 0x00, 0x00, 0x4B, 0x00, kIac, kSe, // 19 200 baud
                                 kIac, kSb, 44, 2, 8,    kIac, kSe,                   // 8 data bits
                                 kIac, kSb, 44, 3, 1,    kIac, kSe,                   // no parity
                                 kIac, kSb, 44, 4, 1,    kIac, kSe,                   // 1 stop bit
                                 kIac, kSb, 44, 5, 1,    kIac, kSe}));                // no flow control
    EXPECT_EQ(CTelnetCodec::PurgeReceivedRequest(), (std::vector<BYTE>{kIac, kSb, 44, 12, 1, kIac, kSe}));
    EXPECT_EQ(CTelnetCodec::BreakOnRequest(), (std::vector<BYTE>{kIac, kSb, 44, 5, 5, kIac, kSe}));
}

TEST(TelnetCodec, DataBytes0xFFAreDoubledOutAndUndoubledIn) {
    // A lone 0xFF and a pair side by side: the three become six, so 8 bytes grow to 11. The pair
    // must go out as four, or the receiver would fold it into one.
    const std::vector<BYTE> data = {0x00, 0xFF, 0x3F, 0xFF, 0xFF, 0x0D, 0x00, 0x0A};
    std::vector<BYTE> wire;
    CTelnetCodec::Escape(data.data(), static_cast<int>(data.size()), wire);
    EXPECT_EQ(wire, (std::vector<BYTE>{0x00, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0x00, 0x0A}));

    CTelnetCodec codec;
    std::vector<BYTE> replies;
    std::vector<BYTE> in = wire;
    // Decode works in place: the data is moved to the front of the buffer and n is its length, so
    // what lies past n is not part of the result.
    const int n = codec.Decode(in.data(), static_cast<int>(in.size()), replies);
    EXPECT_EQ(std::vector<BYTE>(in.begin(), in.begin() + n), data); // CR NUL stays as it is: binary mode
    EXPECT_TRUE(replies.empty());
}

// The answers to the server's negotiation: options the host has are taken once, others refused;
// an answer to the host's own request is not answered again, so that the two ends never loop.
TEST(TelnetCodec, NegotiationIsAnsweredOnceAndUnknownOptionsAreRefused) {
    struct CCase {
        const char* pszWhat;
        std::vector<BYTE> fromServer;
        std::vector<BYTE> replies;
        CTelnetCodec::EComPort comPort;
    };
    // Each row starts after the opening requests, so a first WILL 0 or DO 0 counts as the answer
    // to one of them and draws no reply. A withdrawal changes the state and is confirmed once:
    // after WILL 0, the first WONT 0 brings DONT 0 and the second brings nothing.
    const CCase cases[] = {
        {"answers to our own requests",
         {kIac, kDo, 44, kIac, kDo, 0, kIac, kWill, 0, kIac, kDo, 3, kIac, kWill, 3},
         {},
         CTelnetCodec::kComPortAccepted},
        {"requests the host did not make, for options it has",
         {kIac, kWill, 0, kIac, kWill, 0},
         {},
         CTelnetCodec::kComPortAsked},
        {"terminal type, window size and echo refused",
         {kIac, kDo, 24, kIac, kDo, 31, kIac, kWill, 1},
         {kIac, kWont, 24, kIac, kWont, 31, kIac, kDont, 1},
         CTelnetCodec::kComPortAsked},
        {"the COM port option refused", {kIac, kDont, 44}, {}, CTelnetCodec::kComPortRefused},
        {"binary taken back by the server",
         {kIac, kWill, 0, kIac, kWont, 0, kIac, kWont, 0},
         {kIac, kDont, 0},
         CTelnetCodec::kComPortAsked},
        {"binary on our side switched off",
         {kIac, kDo, 0, kIac, kDont, 0, kIac, kDont, 0},
         {kIac, kWont, 0},
         CTelnetCodec::kComPortAsked},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTelnetCodec codec;
        // The bytes are not needed here, but the call is: it makes DO 44 an answer to a request
        // already made.
        codec.OpeningRequests();
        std::vector<BYTE> in = c.fromServer, replies;
        // The input is negotiation only, so no data byte may be left.
        EXPECT_EQ(codec.Decode(in.data(), static_cast<int>(in.size()), replies), 0);
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(codec.ComPort(), c.comPort);
    }
}

// Commands, subnegotiations (with a doubled 0xFF inside) and an escaped 0xFF between data bytes,
// fed one byte per read: only the data comes out, in order.
TEST(TelnetCodec, CommandsBetweenDataBytesAreDroppedEvenWhenCutApart) {
    // The doubled 0xFF after 107 belongs to the subnegotiation, so neither it nor the 0x01 behind
    // it may come out as data. The IAC IAC after 0x43 lies outside one and gives a single 0xFF.
    const std::vector<BYTE> stream = {0x41, kIac, kNop, 0x42, kIac,  kSb,  44,        107,  kIac, kIac,
                                      0x01, kIac, kSe,  0x43, kIac,  kIac, kIac,      kAyt, 0x44, kIac,
                                      kSb,  24,   1,    kIac, kSe,   kIac, kDataMark, 0x45, kIac, kSb,
                                      44,   101,  0,    kIac, kWill, 99,   0x46};
    const std::vector<BYTE> expected = {0x41, 0x42, 0x43, 0xFF, 0x44, 0x45, 0x46};
    // The whole stream at once is the reference. Steps of 1 and 2 part the first IAC from its NOP,
    // and a step of 5 ends its first read between IAC and SB.
    for (size_t nStep : {stream.size(), size_t{1}, size_t{2}, size_t{5}}) {
        SCOPED_TRACE(nStep);
        // One codec serves all parts of a pass, since a half-read command must be remembered from
        // one Decode to the next.
        CTelnetCodec codec;
        codec.OpeningRequests();
        // Replies gather over all the calls, so Decode must append to the vector and not clear it:
        // with a step of 1, the refusal of option 99 is made one read before the last.
        std::vector<BYTE> out, replies;
        for (size_t i = 0; i < stream.size(); i += nStep) {
            std::vector<BYTE> part(stream.begin() + static_cast<long>(i),
                                   stream.begin() + static_cast<long>(std::min(stream.size(), i + nStep)));
            // A part that lies wholly inside a command gives n = 0, and nothing is added to the
            // output.
            const int n = codec.Decode(part.data(), static_cast<int>(part.size()), replies);
            out.insert(out.end(), part.begin(), part.begin() + n);
        }
        EXPECT_EQ(out, expected);
        // The subnegotiation cut short by IAC WILL 99 ends there; the offer is refused.
        EXPECT_EQ(replies, (std::vector<BYTE>{kIac, kDont, 99}));
    }
}

} // namespace
