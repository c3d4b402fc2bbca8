// zelkor-cli batch as a child process. Killed in the middle of its units: every unit that ended has
// its whole line in the audit log, and no serial number is kept twice or lost, in this batch or the
// next. With a terminal on standard input: it waits for Enter between the sets of chips.
#include "support/BatchLogLines.h"
#include "support/CliRun.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BatchKill : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        std::filesystem::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex",
                                   m_strDir + "/f84.hex");
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::vector<std::string> BatchArgs(const std::string& strRepeat,
                                       const std::string& strStart = "100") const {
        return {"batch",    "-p",        "sim,sim,sim:weak-min=0x10,sim",
                "-c",       "PIC16F84A", "-f",
                "f84.hex",  "--serial",  "0x4200:" + strStart,
                "--repeat", strRepeat,   "--sim-paced",
                "program"};
    }
    // Standard input from fdIn (-1: /dev/null), standard output into out.txt.
    void Start(std::vector<std::string> args, int fdIn = -1) {
        args.insert(args.begin(), ZELKOR_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& str : args)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        const std::string strOut = m_strDir + "/out.txt";
        m_pid = fork();
        if (m_pid == 0) {
            const int fdNull = open("/dev/null", O_RDWR);
            const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fdNull < 0 || fdOut < 0 || chdir(m_strDir.c_str()) != 0)
                _exit(127);
            dup2(fdIn >= 0 ? fdIn : fdNull, 0);
            dup2(fdOut, 1);
            dup2(fdNull, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }
    size_t LogLineCount() const { return SplitLines(ReadFile(m_strDir + "/zelkor-batch.log")).size(); }
    // Every number below the counter's next one is kept by exactly one passed unit or free. A batch
    // killed after a unit's line and before its counter write (bKilled) may leave the number free
    // or at next: the log keeps it, and the next batch takes that into account.
    void ExpectEveryNumberOnce(const std::string& strWhen, bool bKilled) {
        std::set<long long> kept;
        for (const CBatchLogLine& line : ParseBatchLog(ReadFile(m_strDir + "/zelkor-batch.log")))
            if (line.bPassed) {
                EXPECT_TRUE(kept.insert(line.nSerial).second) << strWhen << ": " << line.nSerial << " twice";
            }
        const std::vector<std::string> counter = SplitLines(ReadFile(m_strDir + "/zelkor-serial.txt"));
        ASSERT_FALSE(counter.empty()) << strWhen;
        std::set<long long> accounted = kept;
        if (counter.size() > 1) {
            std::istringstream in(counter[1].substr(counter[1].find(' ') + 1));
            for (long long n; in >> n;)
                EXPECT_TRUE(accounted.insert(n).second || bKilled)
                    << strWhen << ": " << n << " kept and free";
        }
        const long long nNext = std::atoll(counter[0].c_str());
        std::set<long long> all;
        for (long long n = 100; n < nNext; ++n)
            all.insert(n);
        for (long long n : kept)
            if (n >= nNext) {
                EXPECT_TRUE(bKilled) << strWhen << ": " << n << " kept at or above the counter";
                all.insert(n);
            }
        EXPECT_EQ(accounted, all) << strWhen;
    }

    CTempDir m_temp{"zelkor-batch"};
    const std::string m_strDir = m_temp.Path();
    pid_t m_pid = -1;
};

TEST_P(BatchKill, LosesNoLineAndReusesNoNumber) {
    const int nSignal = GetParam();
    Start(BatchArgs("1000"));
    // Some units have ended, others are in the middle of their programming.
    for (auto until = std::chrono::steady_clock::now() + 60s;
         LogLineCount() < 6 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(LogLineCount(), 6u);
    kill(m_pid, nSignal);
    int nStatus = 0;
    ASSERT_EQ(waitpid(m_pid, &nStatus, 0), m_pid);
    m_pid = -1;
    if (nSignal == SIGTERM) {
        // Asked to end, the batch ends the units in work and records them.
        ASSERT_TRUE(WIFEXITED(nStatus));
        EXPECT_EQ(WEXITSTATUS(nStatus), 128 + SIGTERM);
        const std::vector<CBatchLogLine> lines = ParseBatchLog(ReadFile(m_strDir + "/zelkor-batch.log"));
        EXPECT_EQ(lines.size() % 4, 0u) << "every unit of the last set has its line";
    }
    ExpectEveryNumberOnce("after the kill", true);

    // The next batch goes on from there, at the number the counter file names.
    const std::string strNext = SplitLines(ReadFile(m_strDir + "/zelkor-serial.txt")).at(0);
    const CCliResult result = RunZelkorCli(BatchArgs("1", strNext), m_strDir);
    EXPECT_EQ(result.nExit, 1) << result.strOut << result.strErr; // the weak unit fails
    ExpectEveryNumberOnce("after the next batch", false);
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchKill, ::testing::Values(SIGTERM, SIGKILL));

TEST_F(BatchKill, WaitsForEnterBetweenSets) {
    CPtyPair terminal;
    ASSERT_TRUE(terminal.IsOpen());
    Start({"batch", "-p", "sim,sim", "-c", "PIC16F84A", "-f", "f84.hex", "program"}, terminal.m_nSlaveFd);
    auto waitForPrompts = [&](size_t nCount) {
        for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            const std::string strOut = ReadFile(m_strDir + "/out.txt");
            size_t nFound = 0;
            for (size_t n = strOut.find("insert the next chips, press Enter"); n != std::string::npos;
                 n = strOut.find("insert the next chips, press Enter", n + 1))
                ++nFound;
            if (nFound >= nCount)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    ASSERT_TRUE(waitForPrompts(1));
    EXPECT_EQ(LogLineCount(), 2u) << "the first set is done before the question";
    ASSERT_TRUE(terminal.WriteMaster({'\n'}));
    ASSERT_TRUE(waitForPrompts(2));
    EXPECT_EQ(LogLineCount(), 4u);
    ASSERT_TRUE(terminal.WriteMaster({'q', '\n'}));
    int nStatus = 0;
    ASSERT_EQ(waitpid(m_pid, &nStatus, 0), m_pid);
    m_pid = -1;
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    EXPECT_NE(ReadFile(m_strDir + "/out.txt").find("batch: 4 units, 4 passed, 0 failed"), std::string::npos);
}

} // namespace
