// zelkor-cli batch killed in the middle of its units: every unit that ended has its whole line in
// the audit log, and no serial number is kept twice or lost, in this batch or the next.
#include "support/BatchLogLines.h"
#include "support/CliRun.h"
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
    std::vector<std::string> BatchArgs(const std::string& strRepeat) const {
        return {"batch",    "-p",        "sim,sim,sim:weak-min=0x10,sim",
                "-c",       "PIC16F84A", "-f",
                "f84.hex",  "--serial",  "0x4200:100",
                "--repeat", strRepeat,   "--sim-paced",
                "program"};
    }
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), ZELKOR_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& str : args)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            const int fdNull = open("/dev/null", O_RDWR);
            if (fdNull < 0 || chdir(m_strDir.c_str()) != 0)
                _exit(127);
            dup2(fdNull, 0);
            dup2(fdNull, 1);
            dup2(fdNull, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }
    size_t LogLineCount() const { return SplitLines(ReadFile(m_strDir + "/zelkor-batch.log")).size(); }
    // Every number below the counter's next one is kept by exactly one passed unit or free.
    void ExpectEveryNumberOnce(const std::string& strWhen) {
        std::set<long long> accounted;
        for (const CBatchLogLine& line : ParseBatchLog(ReadFile(m_strDir + "/zelkor-batch.log")))
            if (line.bPassed) {
                EXPECT_TRUE(accounted.insert(line.nSerial).second)
                    << strWhen << ": " << line.nSerial << " twice";
            }
        const std::vector<std::string> counter = SplitLines(ReadFile(m_strDir + "/zelkor-serial.txt"));
        ASSERT_FALSE(counter.empty()) << strWhen;
        if (counter.size() > 1) {
            std::istringstream in(counter[1].substr(counter[1].find(' ') + 1));
            for (long long n; in >> n;)
                EXPECT_TRUE(accounted.insert(n).second) << strWhen << ": " << n << " kept and free";
        }
        std::set<long long> all;
        for (long long n = 100; n < std::atoll(counter[0].c_str()); ++n)
            all.insert(n);
        // A number kept by a line the counter has not caught up with yet lies at or above next.
        for (long long n : accounted)
            all.insert(n);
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
    ExpectEveryNumberOnce("after the kill");

    // The next batch goes on from there.
    const CCliResult result = RunZelkorCli(BatchArgs("1"), m_strDir);
    EXPECT_EQ(result.nExit, 1) << result.strOut << result.strErr; // the weak unit fails
    ExpectEveryNumberOnce("after the next batch");
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchKill, ::testing::Values(SIGTERM, SIGKILL));

} // namespace
