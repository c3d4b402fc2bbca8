// zelkor-cli reaching programmers on other machines: a real ser2net on 127.0.0.1 in front of
// pseudo-terminals served by zelkor-sim, raw TCP (net:HOST:PORT) and Telnet with the COM port
// option (rfc2217://HOST:PORT). The same bytes, texts, reports and exit statuses as on a local
// port, and the faults of a network: a port nobody serves, a host that does not resolve or does
// not answer, a server killed or a simulator stopped mid-operation, a distant line, a line that
// splits every write, and a Telnet server chattering in options.
#include "support/CliRun.h"
#include "support/NetPeers.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const char kPortBusy[] = "Выбраный порт занят!";
const char kNoAnswer[] = "Программатор не отвечает.";

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Fixture(const std::string& strName) {
    return std::string(ZELKOR_FIXTURES) + "/e2e/" + strName;
}

struct CChipCase {
    const char* pszChip;
    const char* pszHex; // below tests/fixtures/e2e
};
const CChipCase kChips[] = {
    {"PIC16F84A", "pic16f84a.hex"},
    {"PIC18F452", "pic18f452.hex"},
    {"AT24C01", "at24c01.hex"},
};

class NetPorts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Ser2NetInstalled())
            GTEST_SKIP() << Ser2NetPath() << " is missing (scripts/setup.sh --test installs ser2net)";
        ASSERT_TRUE(m_temp.IsValid());
    }
    std::string Dir(const std::string& strName) {
        const std::string str = m_temp.Path() + "/" + strName;
        std::filesystem::create_directories(str);
        return str;
    }
    // One command of a chip on a port, in its own folder, with the byte trace of the session.
    static CCliResult Run(const std::string& strPort, const std::string& strDir, const CChipCase& c,
                          const std::string& strCommand) {
        return RunZelkorCli({"-p", strPort, "--no-settings", "-c", c.pszChip, "-f", Fixture(c.pszHex), "-y",
                             "--trace", strCommand + ".trace", strCommand},
                            strDir, {}, 120);
    }
    // program, verify and read; every result is expected to end well.
    static std::vector<CCliResult> ProgramVerifyRead(const std::string& strPort, const std::string& strDir,
                                                     const CChipCase& c) {
        std::vector<CCliResult> results;
        for (const char* pszCommand : {"program", "verify", "read"}) {
            results.push_back(Run(strPort, strDir, c, pszCommand));
            EXPECT_EQ(results.back().nExit, 0) << strPort << " " << pszCommand << "\n"
                                               << results.back().strOut << results.back().strErr;
        }
        return results;
    }

    CTempDir m_temp{"zelkor-net"};
    std::vector<int> m_fillers;
};

// Each chip over its local pseudo-terminal, over raw TCP and over RFC 2217: the same texts, the
// same bytes in both directions (the trace), and the same Read.txt.
TEST_F(NetPorts, BothKindsProgramVerifyAndReadAsTheLocalPort) {
    for (const CChipCase& c : kChips) {
        SCOPED_TRACE(c.pszChip);
        CSimProcess local({"--chip", c.pszChip}), raw({"--chip", c.pszChip}), telnet({"--chip", c.pszChip});
        ASSERT_FALSE(local.m_strSlave.empty() || raw.m_strSlave.empty() || telnet.m_strSlave.empty());
        CSer2Net server(Dir(std::string("s2n-") + c.pszChip),
                        {{false, raw.m_strSlave, 0}, {true, telnet.m_strSlave, 0}});
        ASSERT_TRUE(server.Start()) << ReadFile(Dir(std::string("s2n-") + c.pszChip) + "/ser2net.log");

        const std::string strLocal = Dir(std::string("local-") + c.pszChip);
        const std::vector<CCliResult> expected = ProgramVerifyRead(local.m_strSlave, strLocal, c);
        for (size_t nLine = 0; nLine < 2; ++nLine) {
            const std::string strPort = server.PortName(nLine);
            SCOPED_TRACE(strPort);
            const std::string strDir = Dir(std::string(nLine ? "telnet-" : "raw-") + c.pszChip);
            const std::vector<CCliResult> results = ProgramVerifyRead(strPort, strDir, c);
            for (size_t i = 0; i < results.size(); ++i) {
                // The read names its own folder's report.
                std::string strOut = results[i].strOut;
                if (size_t nAt = strOut.find(strDir); nAt != std::string::npos)
                    strOut.replace(nAt, strDir.size(), strLocal);
                EXPECT_EQ(strOut, expected[i].strOut);
            }
            for (const char* pszTrace : {"program.trace", "verify.trace", "read.trace"}) {
                const std::string strTrace = ReadFile(strDir + "/" + pszTrace);
                EXPECT_FALSE(strTrace.empty()) << pszTrace;
                EXPECT_TRUE(strTrace == ReadFile(strLocal + "/" + pszTrace)) << pszTrace << " differs";
            }
            const std::string strReport = ReadFile(strDir + "/Read.txt");
            EXPECT_FALSE(strReport.empty());
            EXPECT_TRUE(strReport == ReadFile(strLocal + "/Read.txt")) << "Read.txt differs";
        }
    }
}

// A port nobody serves, a name that does not resolve and a server whose queue of connections is
// full (it never answers): no port, the box, the reason with the address, exit 3.
TEST_F(NetPorts, UnservedUnknownAndSilentAddressesFailTheOpenWithTheirReason) {
    const int nFree = FreeLocalPort();
    int nSilent = 0;
    const int fdSilent = ListenLocal(nSilent, 0);
    ASSERT_GE(fdSilent, 0);
    // The listener takes no connection: once its queue holds what it can, a new one hears nothing.
    for (int i = 0; i < 4; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(nSilent));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        m_fillers.push_back(fd);
    }
    const std::string strFree = std::to_string(nFree), strSilent = std::to_string(nSilent);
    struct CCase {
        std::string strPort;
        std::string strReason;
    };
    const CCase cases[] = {
        {"net:127.0.0.1:" + strFree, "connection refused (127.0.0.1:" + strFree + ")"},
        {"rfc2217://127.0.0.1:" + strFree, "connection refused (127.0.0.1:" + strFree + ")"},
        {"net:[::1]:" + strFree, "([::1]:" + strFree + ")"},
        {"net:localhost:" + strFree, "connection refused ("},
        {"net:nosuch.invalid:" + strFree, "unknown host (nosuch.invalid:" + strFree + ")"},
        {"rfc2217://127.0.0.1:" + strSilent, "no connection within 5 s (127.0.0.1:" + strSilent + ")"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.strPort);
        const CCliResult r = RunZelkorCli({"-p", c.strPort, "--no-settings", "-c", "PIC16F84A", "read"},
                                          m_temp.Path(), {}, 60);
        EXPECT_EQ(r.nExit, 3) << r.strOut << r.strErr;
        EXPECT_NE(r.strOut.find(kPortBusy), std::string::npos) << r.strOut;
        EXPECT_NE(r.strErr.find("zelkor-cli: " + c.strPort + ": "), std::string::npos) << r.strErr;
        EXPECT_NE(r.strErr.find(c.strReason), std::string::npos) << r.strErr;
    }
    for (int fd : m_fillers)
        close(fd);
    close(fdSilent);
}

// ser2net killed in the middle of programming: the operation ends at its reply time-out as with
// a device unplugged, and the same port opens again once the server is back.
TEST_F(NetPorts, ServerKilledMidProgramIsAProgrammerThatStoppedAnswering) {
    for (bool bTelnet : {false, true}) {
        SCOPED_TRACE(bTelnet ? "rfc2217" : "raw");
        CSimProcess sim({"--chip", "PIC16F84A", "--paced"});
        ASSERT_FALSE(sim.m_strSlave.empty());
        const std::string strDir = Dir(bTelnet ? "killed-telnet" : "killed-raw");
        CSer2Net server(strDir, {{bTelnet, sim.m_strSlave, 0}});
        ASSERT_TRUE(server.Start());
        CCliChild cli({"-p", server.PortName(0), "--no-settings", "-c", "PIC16F84A", "-f",
                       Fixture("pic16f84a.hex"), "-y", "program"},
                      strDir);
        ASSERT_TRUE(cli.WaitForOutput("Программирование.")) << cli.Output() << cli.Errors();
        server.Kill(SIGKILL);
        EXPECT_EQ(cli.WaitForExit(60), 4) << cli.Output() << cli.Errors();
        EXPECT_NE(cli.Output().find(kNoAnswer), std::string::npos) << cli.Output();

        ASSERT_TRUE(server.Start(true));
        const CCliResult again = Run(server.PortName(0), strDir, kChips[0], "read");
        EXPECT_EQ(again.nExit, 0) << again.strOut << again.strErr;
    }
}

// The simulator behind ser2net stopped in the middle of a read: the same time-out.
TEST_F(NetPorts, SimulatorStoppedMidReadTimesOut) {
    CSimProcess sim({"--chip", "PIC18F452", "--paced"});
    ASSERT_FALSE(sim.m_strSlave.empty());
    const std::string strDir = Dir("stopped");
    CSer2Net server(strDir, {{true, sim.m_strSlave, 0}});
    ASSERT_TRUE(server.Start());
    CCliChild cli({"-p", server.PortName(0), "--no-settings", "-c", "PIC18F452", "read"}, strDir);
    ASSERT_TRUE(cli.WaitForOutput("Чтение.")) << cli.Output() << cli.Errors();
    kill(sim.m_pid, SIGSTOP);
    const int nExit = cli.WaitForExit(60);
    kill(sim.m_pid, SIGCONT);
    EXPECT_EQ(nExit, 4) << cli.Output() << cli.Errors();
    EXPECT_NE(cli.Output().find(kNoAnswer), std::string::npos) << cli.Output();
}

// A line 50 ms away in each direction, and a line that hands over every byte on its own (the
// Telnet commands and the doubled 0xFF arrive cut apart): the same report as the local port.
TEST_F(NetPorts, DistantAndSplittingLinesGiveTheSameReport) {
    const CChipCase& c = kChips[0];
    CSimProcess local({"--chip", c.pszChip});
    ASSERT_FALSE(local.m_strSlave.empty());
    const std::string strLocal = Dir("local");
    ProgramVerifyRead(local.m_strSlave, strLocal, c);
    const std::string strExpected = ReadFile(strLocal + "/Read.txt");
    ASSERT_FALSE(strExpected.empty());

    for (CTcpRelay::EMode mode : {CTcpRelay::kDelay, CTcpRelay::kSplit}) {
        for (bool bTelnet : {false, true}) {
            const std::string strName =
                std::string(mode == CTcpRelay::kDelay ? "delay-" : "split-") + (bTelnet ? "telnet" : "raw");
            SCOPED_TRACE(strName);
            CSimProcess sim({"--chip", c.pszChip});
            const std::string strDir = Dir(strName);
            CSer2Net server(strDir, {{bTelnet, sim.m_strSlave, 0}});
            ASSERT_TRUE(server.Start());
            CTcpRelay relay(server.m_lines[0].nPort, mode, 50);
            const std::string strPort =
                (bTelnet ? "rfc2217://127.0.0.1:" : "net:127.0.0.1:") + std::to_string(relay.Port());
            ProgramVerifyRead(strPort, strDir, c);
            EXPECT_TRUE(ReadFile(strDir + "/Read.txt") == strExpected) << "Read.txt differs";
            EXPECT_TRUE(ReadFile(strDir + "/read.trace") == ReadFile(strLocal + "/read.trace"));
            EXPECT_GT(relay.Writes(), 0u);
        }
    }
}

bool Has(const std::vector<std::vector<BYTE>>& commands, const std::vector<BYTE>& command) {
    for (const auto& c : commands)
        if (c == command)
            return true;
    return false;
}

// A Telnet server that asks for options the host does not have, offers some it does not want and
// puts commands and subnegotiations between the data bytes: the host refuses each once, asks for
// 19 200 8N1, purges before each set-up, and reads and programs as on its own port.
TEST_F(NetPorts, StrayTelnetOptionsAreAnsweredAndKeptOutOfTheData) {
    const CChipCase& c = kChips[0];
    CSimProcess local({"--chip", c.pszChip}), sim({"--chip", c.pszChip});
    ASSERT_FALSE(local.m_strSlave.empty() || sim.m_strSlave.empty());
    const std::string strLocal = Dir("local");
    ProgramVerifyRead(local.m_strSlave, strLocal, c);

    CStrayTelnetServer server(sim.m_strSlave);
    const std::string strDir = Dir("stray");
    ProgramVerifyRead("rfc2217://127.0.0.1:" + std::to_string(server.Port()), strDir, c);
    EXPECT_TRUE(ReadFile(strDir + "/Read.txt") == ReadFile(strLocal + "/Read.txt")) << "Read.txt differs";
    for (const char* pszTrace : {"program.trace", "verify.trace", "read.trace"})
        EXPECT_TRUE(ReadFile(strDir + "/" + pszTrace) == ReadFile(strLocal + "/" + pszTrace)) << pszTrace;

    const std::vector<std::vector<BYTE>> commands = server.Commands();
    const BYTE kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDont = 254, kDo = 253;
    EXPECT_TRUE(Has(commands, {kIac, kWont, 24})); // no terminal type
    EXPECT_TRUE(Has(commands, {kIac, kWont, 31})); // no window size
    EXPECT_TRUE(Has(commands, {kIac, kDont, 1}));  // no echo from the server
    EXPECT_TRUE(Has(commands, {kIac, kDont, 99})); // an option nobody knows
    EXPECT_TRUE(Has(commands, {kIac, kWill, 44}));
    EXPECT_TRUE(Has(commands, {kIac, kDo, 3}));
    EXPECT_FALSE(Has(commands, {kIac, kWill, 24}));
    EXPECT_FALSE(Has(commands, {kIac, kDo, 1}));
    EXPECT_TRUE(Has(commands, {kIac, kSb, 44, 1, 0x00, 0x00, 0x4B, 0x00, kIac, kSe})); // 19 200 baud
    EXPECT_TRUE(Has(commands, {kIac, kSb, 44, 2, 8, kIac, kSe}));
    EXPECT_TRUE(Has(commands, {kIac, kSb, 44, 3, 1, kIac, kSe}));
    EXPECT_TRUE(Has(commands, {kIac, kSb, 44, 4, 1, kIac, kSe}));
    EXPECT_TRUE(Has(commands, {kIac, kSb, 44, 12, 1, kIac, kSe})); // purge of the server's input
}

// A com key of the settings names a server port, as the window's assign dialog writes it: COM3
// then reaches the programmer there.
TEST_F(NetPorts, ComKeyOfTheSettingsNamesAServerPort) {
    CSimProcess sim({"--chip", "PIC16F84A"});
    ASSERT_FALSE(sim.m_strSlave.empty());
    const std::string strDir = Dir("comkey");
    CSer2Net server(strDir, {{true, sim.m_strSlave, 0}});
    ASSERT_TRUE(server.Start());
    std::ofstream(strDir + "/Zelkor.ini", std::ios::binary) << "com3=" << server.PortName(0) << "\r\n";
    const CCliResult r = RunZelkorCli({"-p", "COM3", "-c", "PIC16F84A", "read"}, strDir, {}, 60);
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_FALSE(ReadFile(strDir + "/Read.txt").empty());
}

// batch over four programmers behind ser2net, two raw and two with RFC 2217, at once; then two of
// them beside a local port and the built-in simulator.
TEST_F(NetPorts, BatchProgramsFourServerPortsAtOnce) {
    std::vector<std::unique_ptr<CSimProcess>> sims;
    std::vector<CSer2Net::CLine> lines;
    for (int i = 0; i < 4; ++i) {
        sims.push_back(std::make_unique<CSimProcess>(std::vector<std::string>{"--chip", "PIC16F84A"}));
        ASSERT_FALSE(sims.back()->m_strSlave.empty());
        lines.push_back({i % 2 == 1, sims.back()->m_strSlave, 0});
    }
    const std::string strDir = Dir("batch");
    CSer2Net server(strDir, lines);
    ASSERT_TRUE(server.Start());
    std::string strPorts;
    for (size_t i = 0; i < 4; ++i)
        strPorts += (i ? "," : "") + server.PortName(i);
    const CCliResult r = RunZelkorCli({"batch", "-p", strPorts, "-c", "PIC16F84A", "-f",
                                       Fixture("pic16f84a.hex"), "--repeat", "1", "program"},
                                      strDir, {}, 120);
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    const std::string strLog = ReadFile(strDir + "/zelkor-batch.log");
    size_t nLines = 0;
    for (char ch : strLog)
        nLines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(nLines, 4u) << strLog;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(strLog.find(server.PortName(i)), std::string::npos) << strLog;

    // Mixed with a local port and the built-in simulator.
    CSimProcess local({"--chip", "PIC16F84A"});
    ASSERT_FALSE(local.m_strSlave.empty());
    const std::string strMixed = Dir("batch-mixed");
    const CCliResult mixed = RunZelkorCli(
        {"batch", "-p", server.PortName(1) + "," + local.m_strSlave + ",sim," + server.PortName(2), "-c",
         "PIC16F84A", "-f", Fixture("pic16f84a.hex"), "--repeat", "1", "program"},
        strMixed, {}, 120);
    EXPECT_EQ(mixed.nExit, 0) << mixed.strOut << mixed.strErr;
    const std::string strMixedLog = ReadFile(strMixed + "/zelkor-batch.log");
    for (const std::string& strPort : {server.PortName(1), local.m_strSlave, server.PortName(2)})
        EXPECT_NE(strMixedLog.find(strPort), std::string::npos) << strMixedLog;
}

} // namespace
