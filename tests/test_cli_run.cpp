// zelkor-cli end to end: the built program against a programmer played on a pseudo-terminal.
#include "support/CliRun.h"
#include "support/PtyPair.h"
#include "support/ScriptedPeer.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the built zelkor-cli and checks its exit status, its printed boxes and its byte trace.
// Where a programmer is needed, the program opens the slave side of a pseudo-terminal while
// CPtyProgrammer answers on the master side from a script. That happens on a second thread,
// because RunZelkorCli returns only when the program has ended. A test therefore starts the
// programmer, runs the program, joins the thread and only then looks at the script's error text.
// The remaining tests cover runs that must end before any byte is sent.
class CliRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    std::string Path(const char* pszName) const { return m_strDir + "/" + pszName; }
    // A file that does not exist reads as an empty string, the same as an empty file.
    std::string ReadText(const char* pszName) const {
        std::ifstream in(Path(pszName), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    CTempDir m_temp{"zelkor-cli"};
    const std::string m_strDir = m_temp.Path();
};

// Plays the programmer on the master side of a pty: each step reads the bytes expected and
// writes the reply; the first difference or silence ends it.
class CPtyProgrammer {
public:
    // One exchange: the length of expect is also the number of bytes to read, and an empty reply
    // leaves the program waiting.
    struct Step {
        std::vector<BYTE> expect;
        std::vector<BYTE> reply;
    };
    // The thread starts in the body, when all members are initialised, since it uses the script
    // and the terminal at once. The terminal pair is held by reference and has to outlive this
    // object.
    CPtyProgrammer(CPtyPair& pty, std::vector<Step> script) : m_pty(pty), m_script(std::move(script)) {
        m_thread = std::thread([this] { Run(); });
    }
    // A std::thread destroyed while joinable ends the process, so the join is also needed when a
    // failed assertion leaves the test early.
    ~CPtyProgrammer() { Join(); }
    // May be called more than once: after the first join the thread is no longer joinable, and the
    // destructor's call does nothing.
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Written by the thread, so it may be read only after Join. Empty means that every step
    // matched.
    std::string m_strError;

private:
    void Run() {
        for (const Step& step : m_script) {
            // When the program sends too little before the time limit, the shorter result differs
            // from the expected bytes and takes the same path as a wrong byte.
            const std::vector<BYTE> got = m_pty.ReadMaster(step.expect.size(), 5000);
            if (got != step.expect) {
                m_strError = "expected " + CScriptedPeer::FormatBytes(step.expect) + ", got " +
                             CScriptedPeer::FormatBytes(got);
                return;
            }
            m_pty.WriteMaster(step.reply);
        }
    }
    CPtyPair& m_pty;
    std::vector<Step> m_script;
    std::thread m_thread;
};

TEST_F(CliRun, UsageErrorsExitWithTwoAndOneLine) {
    // The last two cases name a port that cannot open, yet status 2 is expected and not the 3 of a
    // port failure: the chip and the HEX file are checked before the port.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "chips"},
        {"erase-pm"},
        {"-p", "/nonexistent/zelkor", "-c", "NOCHIP", "erase-pm"},
        {"-p", "/nonexistent/zelkor", "-c", "PIC16F84A", "verify"}, // no HEX file, none in the settings
    };
    for (const auto& args : cases) {
        const CCliResult r = RunZelkorCli(args, m_strDir);
        EXPECT_EQ(r.nExit, 2) << r.strErr;
        ASSERT_EQ(SplitLines(r.strErr).size(), 1u) << r.strErr;
        EXPECT_EQ(r.strErr.rfind("zelkor-cli: ", 0), 0u) << r.strErr;
        EXPECT_EQ(r.strOut, "");
    }
}

TEST_F(CliRun, HelpAndVersionNeedNoCommand) {
    CCliResult r = RunZelkorCli({"--help"}, m_strDir);
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(r.strOut.rfind("usage: zelkor-cli [options] COMMAND\n", 0), 0u) << r.strOut;
    r = RunZelkorCli({"--version"}, m_strDir);
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(r.strOut, std::string("zelkor-cli ") + ZELKOR_VERSION + "\n");
}

TEST_F(CliRun, ChipsListsTheCatalogueWithoutAPort) {
    const CCliResult r = RunZelkorCli({"chips"}, m_strDir);
    EXPECT_EQ(r.nExit, 0);
    const std::vector<std::string> lines = SplitLines(r.strOut);
    ASSERT_EQ(lines.size(), 171u);
    EXPECT_EQ(lines[0], "index\tname\tfamily\tprogram cells\tdata bytes");
    EXPECT_EQ(lines[1 + 0], "0\tPIC12C508A\tPIC 12-bit (12C5xx)\t512\t0");
    // The space after the name is part of the expected catalogue text, not a slip.
    EXPECT_EQ(lines[1 + 33], "33\tPIC16C63A \tPIC 14-bit\t4096\t0");
    EXPECT_EQ(lines[1 + 84], "84\tPIC16F84A\tPIC 14-bit flash\t1024\t64");
    EXPECT_EQ(lines[1 + 155], "155\tSPI 128Kx8\tSPI EEPROM\t131072\t0");
    // Listing the chips must not create a settings file.
    EXPECT_FALSE(std::filesystem::exists(Path("Zelkor.ini")));
}

TEST_F(CliRun, PortThatDoesNotOpenFailsWithTheWindowsMessage) {
    const CCliResult r =
        RunZelkorCli({"-p", "/nonexistent/zelkor", "-c", "PIC16F84A", "-y", "erase-pm"}, m_strDir);
    EXPECT_EQ(r.nExit, 3);
    // The star marks the default button and the text after the arrow is the answer taken.
    EXPECT_EQ(r.strOut, "Выбраный порт занят!\n[OK*] -> OK\n");
}

TEST_F(CliRun, EraseIsRefusedForAChipWithoutThatButtonAndNothingIsSent) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    const CCliResult r = RunZelkorCli(
        {"-p", pty.m_strSlavePath, "-c", "PIC16F74", "-y", "--trace", Path("trace.txt"), "erase-pm"},
        m_strDir);
    EXPECT_EQ(r.nExit, 2);
    EXPECT_EQ(r.strErr, "zelkor-cli: erase-pm is not available for PIC16F74\n");
    EXPECT_EQ(ReadText("trace.txt"), "");
    // Besides the empty trace, the master side is read for a short while to show that no byte
    // reached the line.
    EXPECT_TRUE(pty.ReadMaster(1, 100).empty());
}

// The exchange expected when program memory of a PIC16F84A is erased. Three tests share it, one
// with --vdd min and two without that option, so a change here affects them all.
const std::vector<CPtyProgrammer::Step> kErasePm84 = {
    {{0x01}, {0x00}},
    {{0x00}, {0x81}},
    {{0x02, 0x00, 0x30, 0x00, 0x00, 0x00}, {0x30}},
    {{0x08, 0x89}, {0x00}},
};

TEST_F(CliRun, EraseRunsTheButtonsExchangeAndTracesEveryByte) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    // The programmer has to be listening before the run starts, because the call below blocks
    // until the program ends.
    CPtyProgrammer programmer(pty, kErasePm84);
    const CCliResult r = RunZelkorCli({"-p", pty.m_strSlavePath, "-c", "pic16f84a", "--vdd", "min", "-y",
                                       "--trace", Path("trace.txt"), "erase-pm"},
                                      m_strDir);
    programmer.Join();
    EXPECT_EQ(programmer.m_strError, "");
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_EQ(r.strOut, "При выполнении этой операции содержимое памяти программ будет стерто!\n"
                        "[OK] [Cancel*] -> OK\n"
                        "Операция стирания ПП завершена.\n"
                        "[OK*] -> OK\n");
    // One line for each byte in the order of the script, with > for bytes the program sends and <
    // for those it receives. The first step, 01 answered by 00, gives the first two lines.
    EXPECT_EQ(ReadText("trace.txt"), "> 01\n< 00\n> 00\n< 81\n> 02\n> 00\n> 30\n> 00\n> 00\n> 00\n< 30\n"
                                     "> 08\n> 89\n< 00\n");
}

TEST_F(CliRun, WithoutATerminalTheConfirmationTakesCancelAndNothingIsSent) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    // The empty string stands for a run without the option: with no terminal to ask on, that must
    // end just as -n does. The chip is given by its catalogue index, 84.
    for (const char* pszAnswer : {"", "-n"}) {
        std::vector<std::string> args = {"-p", pty.m_strSlavePath, "-c", "84", "--trace", Path("trace.txt")};
        if (*pszAnswer)
            args.push_back(pszAnswer);
        args.push_back("erase-dm");
        const CCliResult r = RunZelkorCli(args, m_strDir);
        EXPECT_EQ(r.nExit, 5);
        EXPECT_EQ(r.strOut, "При выполнении этой операции содержимое памяти данных будет стерто!\n"
                            "[OK] [Cancel*] -> Cancel\n");
        EXPECT_EQ(ReadText("trace.txt"), "");
    }
    // Checked once after both runs, so it covers the two of them.
    EXPECT_TRUE(pty.ReadMaster(1, 100).empty());
}

TEST_F(CliRun, TheChipChosenOnceComesBackFromTheSettings) {
    // The first run saves the chip when it ends, although its port does not open.
    EXPECT_EQ(
        RunZelkorCli({"-p", "/nonexistent/zelkor", "-c", "PIC16F84A", "-n", "--save-settings", "erase-pm"},
                     m_strDir)
            .nExit,
        3);
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    CPtyProgrammer programmer(pty, kErasePm84);
    const CCliResult r = RunZelkorCli({"-p", pty.m_strSlavePath, "-y", "erase-pm"}, m_strDir);
    programmer.Join();
    EXPECT_EQ(programmer.m_strError, "");
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
}

TEST_F(CliRun, SilentProgrammerAfterTheEraseCommandFails) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    std::vector<CPtyProgrammer::Step> script = kErasePm84;
    // The script still expects all the bytes but answers the last step with nothing, so the
    // silence falls after the erase command itself.
    script.back().reply.clear();
    CPtyProgrammer programmer(pty, script);
    const CCliResult r =
        RunZelkorCli({"-p", pty.m_strSlavePath, "-c", "PIC16F84A", "-y", "erase-pm"}, m_strDir);
    programmer.Join();
    EXPECT_EQ(r.nExit, 4);
    // Searched for and not compared whole, because the confirmation box is printed before it.
    EXPECT_NE(r.strOut.find("Программатор не отвечает.\n[OK*] -> OK\n"), std::string::npos) << r.strOut;
    EXPECT_EQ(r.strOut.find("завершена"), std::string::npos);
}

// zelkor-sim doubling the reply to the program stream's chunk, over its pseudo-terminal: the run
// ends "done" and the byte that the verification's set-up dropped is in the trace and named by -v.
TEST_F(CliRun, DoublingPeerShowsTheLeftOverByte) {
    CSimProcess sim({"--chip", "SPI 256x8", "--double-done", "1"});
    ASSERT_NE(sim.m_strSlave.find("/dev/"), std::string::npos);
    std::ofstream(Path("e.hex"), std::ios::binary) << ":0400000011002200C9\r\n:00000001FF\r\n";
    const CCliResult r = RunZelkorCli({"-p", sim.m_strSlave, "--no-settings", "-c", "SPI 256x8", "-y", "-v",
                                       "-f", Path("e.hex"), "--trace", Path("trace.txt"), "program"},
                                      m_strDir);
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_NE(r.strErr.find("zelkor-cli: 1 byte from the programmer left over, dropped unread: 85\n"),
              std::string::npos)
        << r.strErr;
    EXPECT_NE(ReadText("trace.txt").find("> FF\n! 85\n> 01\n"), std::string::npos) << ReadText("trace.txt");
}

} // namespace
