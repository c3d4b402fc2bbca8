// zelkor-cli ended by SIGINT, SIGTERM and SIGHUP on the paced simulator: the usual end runs and the
// exit status is the shell's one for the signal.
#include "chips/Catalogue.h"
#include "support/PtyPair.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Starts zelkor-cli as a child, sends it a signal at a known moment and checks that it still
// finishes in order, saving its state and settings and exiting with 128 plus the signal number.
// Standard output goes to a file that is polled for the right moment, while standard error goes to
// a pseudo-terminal whose text is gathered in m_strTerminal. Each wait must keep draining that
// terminal, or the child could block on a full buffer. A positive m_pid means a child not yet
// collected: Start sets it, SignalAndWait clears it, and TearDown kills whatever remains.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliSignals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        ASSERT_TRUE(m_terminal.IsOpen());
        fcntl(m_terminal.m_nMasterFd, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Starts zelkor-cli with standard output in a file and the progress bar on the terminal;
    // standard input is the terminal too when bAsk, else /dev/null. bNoHup: started with SIGHUP
    // ignored, as nohup starts it.
    void Start(std::vector<std::string> args, bool bAsk, bool bNoHup = false) {
        args.insert(args.begin(), ZELKOR_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& str : args)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        const std::string strOut = (m_dir / "out.txt").string();
        m_pid = fork();
        if (m_pid == 0) {
            const int fdIn = bAsk ? m_terminal.m_nSlaveFd : open("/dev/null", O_RDONLY);
            const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fdIn < 0 || fdOut < 0 || chdir(m_dir.c_str()) != 0)
                _exit(127);
            dup2(fdIn, 0);
            dup2(fdOut, 1);
            dup2(m_terminal.m_nSlaveFd, 2);
            if (bNoHup)
                signal(SIGHUP, SIG_IGN);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }
    // Waits until standard output holds the text.
    bool WaitForOutput(const std::string& strText) {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            DrainTerminal();
            if (Output().find(strText) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Sends the signal and waits for the end: the exit status, -1 when the program did not exit
    // by itself within 5 s.
    int SignalAndWait(int nSignal) {
        kill(m_pid, nSignal);
        return WaitForExit(5s);
    }
    // The exit status, -1 when the program did not exit by itself in time.
    int WaitForExit(std::chrono::seconds limit) {
        for (auto until = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < until;) {
            DrainTerminal();
            int nStatus = 0;
            if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
                m_pid = -1;
                DrainTerminal();
                return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    void DrainTerminal() {
        char sz[512];
        ssize_t n;
        while ((n = read(m_terminal.m_nMasterFd, sz, sizeof sz)) > 0)
            m_strTerminal.append(sz, static_cast<size_t>(n));
    }
    std::string Output() const { return ReadFile(m_dir / "out.txt"); }
    std::string Settings() const { return ReadFile(m_dir / "Zelkor.ini"); }
    bool StateSaved() const {
        std::error_code ec;
        return std::filesystem::file_size(m_dir / "state.hex", ec) > 0 && !ec;
    }

    CTempDir m_temp{"zelkor-clisig"};
    const std::filesystem::path m_dir = m_temp.Path();
    CPtyPair m_terminal;
    pid_t m_pid = -1;
    std::string m_strTerminal;
};

const char* const kTimeoutText = "Программатор не отвечает.";

TEST_F(CliSignals, SignalDuringAPacedReadEndsItAsUsual) {
    const int nChip = FindChipByName("PIC16F877A");
    ASSERT_GE(nChip, 0);
    char szIni[16];
    std::snprintf(szIni, sizeof szIni, "ptype=%03d", nChip);
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(nSignal);
        std::filesystem::remove(m_dir / "Zelkor.ini");
        std::filesystem::remove(m_dir / "state.hex");
        m_strTerminal.clear();
        // 8K words at the line rate: the read takes several seconds.
        Start({"-p", "sim", "--sim-paced", "--save-settings", "--sim-state", (m_dir / "state.hex").string(),
               "-c", "PIC16F877A", "read"},
              false);
        ASSERT_TRUE(WaitForOutput("Чтение.\n")) << Output();
        for (auto until = std::chrono::steady_clock::now() + 5s;
             m_strTerminal.find('%') == std::string::npos && std::chrono::steady_clock::now() < until;)
            DrainTerminal();
        ASSERT_NE(m_strTerminal.find('%'), std::string::npos) << "no progress bar drawn";
        EXPECT_EQ(SignalAndWait(nSignal), 128 + nSignal);
        EXPECT_TRUE(StateSaved());
        EXPECT_EQ(Settings(), szIni);
        EXPECT_EQ(Output().find(kTimeoutText), std::string::npos) << Output();
        // The progress line has been wiped from the terminal.
        ASSERT_GE(m_strTerminal.size(), 4u);
        EXPECT_EQ(m_strTerminal.substr(m_strTerminal.size() - 4), "\r\033[K");
    }
}

TEST_F(CliSignals, SignalWhileABoxWaitsOnTheTerminalTakesCancelAndAsksNothingMore) {
    Start({"-p", "sim", "--save-settings", "--sim-state", (m_dir / "state.hex").string(), "-c", "PIC16F84A",
           "erase-pm"},
          true);
    ASSERT_TRUE(WaitForOutput("ok/cancel? ")) << Output();
    EXPECT_EQ(SignalAndWait(SIGTERM), 128 + SIGTERM);
    const std::string strOut = Output();
    EXPECT_EQ(strOut.substr(strOut.find("ok/cancel? ")), "ok/cancel? [OK] [Cancel*] -> Cancel\n") << strOut;
    EXPECT_TRUE(StateSaved());
    EXPECT_EQ(Settings(), "ptype=084");
}

// Started with SIGHUP ignored (nohup), the program keeps it ignored and goes on; SIGTERM still ends it.
TEST_F(CliSignals, HangUpIgnoredAtTheStartStaysIgnored) {
    Start({"-p", "sim", "--sim-state", (m_dir / "state.hex").string(), "-c", "PIC16F84A", "erase-pm"}, true,
          true);
    ASSERT_TRUE(WaitForOutput("ok/cancel? ")) << Output();
    kill(m_pid, SIGHUP);
    EXPECT_EQ(SignalAndWait(SIGTERM), 128 + SIGTERM);
    EXPECT_TRUE(StateSaved());
}

// A stop longer than the reply time-out (SIGSTOP and SIGCONT, as a debugger's pause or a laptop's
// suspension) in the middle of a paced read: the programmer had answered, or answers once the
// line runs again, so the read goes on to its end. The simulator runs in the stopped process
// itself, and as zelkor-sim, whose replies wait in the pseudo-terminal meanwhile.
TEST_F(CliSignals, StopLongerThanTheReplyTimeOutIsNoSilence) {
    CSimProcess external({"--paced", "--chip", "PIC16F628A"});
    ASSERT_NE(external.m_strSlave.find("/dev/"), std::string::npos);
    const std::vector<std::string> ports[] = {{"-p", "sim", "--sim-paced"}, {"-p", external.m_strSlave}};
    for (std::vector<std::string> args : ports) {
        SCOPED_TRACE(args[1]);
        m_strTerminal.clear();
        args.insert(args.end(), {"--no-settings", "-c", "PIC16F628A", "read"});
        Start(args, false);
        ASSERT_TRUE(WaitForOutput("Чтение.\n")) << Output();
        // The progress bar moves: the read stream is under way.
        for (auto until = std::chrono::steady_clock::now() + 5s;
             m_strTerminal.find('%') == std::string::npos && std::chrono::steady_clock::now() < until;)
            DrainTerminal();
        ASSERT_NE(m_strTerminal.find('%'), std::string::npos) << "no progress bar drawn";
        ASSERT_EQ(kill(m_pid, SIGSTOP), 0);
        std::this_thread::sleep_for(3500ms); // the stop itself, longer than the 3 s time-out
        ASSERT_EQ(kill(m_pid, SIGCONT), 0);
        EXPECT_EQ(WaitForExit(60s), 0) << Output();
        EXPECT_EQ(Output().find(kTimeoutText), std::string::npos) << Output();
        EXPECT_NE(Output().find("Чтение завершено."), std::string::npos) << Output();
    }
}

// A programmer that is really silent still times out, stopped host or not.
TEST_F(CliSignals, SilentProgrammerStillTimesOutAcrossAStop) {
    Start({"-p", "sim", "--sim-silent-from", "1", "--no-settings", "-c", "PIC16F84A", "read"}, false);
    ASSERT_TRUE(WaitForOutput("Чтение.\n")) << Output();
    ASSERT_EQ(kill(m_pid, SIGSTOP), 0);
    std::this_thread::sleep_for(3500ms);
    ASSERT_EQ(kill(m_pid, SIGCONT), 0);
    EXPECT_EQ(WaitForExit(60s), 4) << Output();
    EXPECT_NE(Output().find(kTimeoutText), std::string::npos) << Output();
}

} // namespace
