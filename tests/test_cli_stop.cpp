// SIGINT at random points of a paced operation on zelkor-sim, whose line stays up as a box's does
// (the test holds the terminal open, so the simulator never hears the host leave): the program ends
// with 130, and a program + verify started at once afterwards finds the programmer waiting for a
// command and passes.
#include "support/CliRun.h"
#include "support/HexFiles.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSanitized = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kSanitized = 1;
#else
constexpr int kSanitized = 0;
#endif
#else
constexpr int kSanitized = 0;
#endif

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliStop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        ASSERT_FALSE(m_sim.m_strSlave.empty());
        m_nLineFd = open(m_sim.m_strSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(m_nLineFd, 0);
        // The whole program memory of a PIC16F84A, and a small file for the program after the stop.
        std::vector<CHexRecord> records;
        for (int nAddr = 0; nAddr < 0x800; nAddr += 16) {
            CHexRecord rec{static_cast<WORD>(nAddr), 0, {}};
            for (int i = 0; i < 16; i += 2) {
                const int nWord = ((nAddr + i) / 2 * 7 + 3) & 0x3FFF;
                rec.data.push_back(static_cast<BYTE>(nWord & 0xFF));
                rec.data.push_back(static_cast<BYTE>(nWord >> 8));
            }
            records.push_back(rec);
        }
        WriteHexFile(m_temp / "full.hex", records);
        WriteHexFile(m_temp / "small.hex", {{0, 0, {0x83, 0x16, 0x05, 0x30}}});
    }
    void TearDown() override {
        if (m_nLineFd >= 0)
            close(m_nLineFd);
    }

    // Starts zelkor-cli with the operation, SIGINT once it has shown strRunning and nDelayMs more
    // have passed; the exit status (-1: it did not end within 20 s of the signal).
    int InterruptAfter(const std::string& strCommand, const std::string& strRunning, int nDelayMs) {
        const std::string strOut = m_temp / "stopped.txt";
        std::vector<std::string> args{ZELKOR_CLI_PATH, "-p", m_sim.m_strSlave, "-c", "PIC16F84A", "-f",
                                      "full.hex",      "-y", strCommand};
        std::vector<char*> argv;
        for (std::string& str : args)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fdIn = open("/dev/null", O_RDONLY);
            const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fdIn < 0 || fdOut < 0 || chdir(m_temp.Path().c_str()) != 0)
                _exit(127);
            dup2(fdIn, 0);
            dup2(fdOut, 1);
            dup2(fdOut, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (pid < 0)
            return -1;
        for (auto until = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < until &&
             ReadFile(strOut).find(strRunning) == std::string::npos;)
            std::this_thread::sleep_for(5ms);
        // The random point of the operation.
        std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
        kill(pid, SIGINT);
        int nStatus = 0;
        for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
            if (waitpid(pid, &nStatus, WNOHANG) == pid)
                return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
            std::this_thread::sleep_for(10ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    // Stops the operation at nPoints random points (seeded) within its first nSpanMs; after each
    // stop a program + verify must pass at once.
    void StopAtRandomPoints(const std::string& strCommand, const std::string& strRunning, int nPoints,
                            int nSpanMs) {
        std::mt19937 rng(27);
        std::uniform_int_distribution<int> delay(0, nSpanMs);
        int nStopped = 0;
        for (int i = 0; i < nPoints; ++i) {
            const int nDelayMs = delay(rng);
            const int nExit = InterruptAfter(strCommand, strRunning, nDelayMs);
            // An operation may have ended by itself just before the signal.
            ASSERT_TRUE(nExit == 130 || nExit == 0 || nExit == 1)
                << strCommand << " at " << nDelayMs << " ms: exit " << nExit << "\n"
                << ReadFile(m_temp / "stopped.txt");
            nStopped += nExit == 130;
            const CCliResult after =
                RunZelkorCli({"-p", m_sim.m_strSlave, "-c", "PIC16F84A", "-f", "small.hex", "-y", "program"},
                             m_temp.Path(), {}, 60);
            ASSERT_EQ(after.nExit, 0)
                << "program after " << strCommand << " stopped at " << nDelayMs << " ms:\n"
                << after.strOut << after.strErr;
            EXPECT_NE(after.strOut.find("HEX файл успешно загружен"), std::string::npos) << after.strOut;
        }
        EXPECT_GE(nStopped, nPoints / 2) << "most points must fall inside the operation";
    }

    CTempDir m_temp{"zelkor-stop"};
    // Paced, with a short programming time per word so that each round stays short.
    CSimProcess m_sim{{"--paced", "--chip", "PIC16F84A", "--program-us", "300"}};
    int m_nLineFd = -1;
};

TEST_F(CliStop, StoppedProgramLeavesTheProgrammerReady) {
    StopAtRandomPoints("program", "Программирование.", kSanitized ? 8 : 20, 3000);
}

TEST_F(CliStop, StoppedReadLeavesTheProgrammerReady) {
    StopAtRandomPoints("read", "Чтение.", kSanitized ? 5 : 10, 1200);
}

// On a chip that is not blank: the stop falls among the reports and their answers.
TEST_F(CliStop, StoppedBlankCheckLeavesTheProgrammerReady) {
    const CCliResult fill =
        RunZelkorCli({"-p", m_sim.m_strSlave, "-c", "PIC16F84A", "-f", "full.hex", "-y", "program"},
                     m_temp.Path(), {}, 60);
    ASSERT_EQ(fill.nExit, 0) << fill.strOut << fill.strErr;
    StopAtRandomPoints("blank", "Проверка чистой памяти.", kSanitized ? 5 : 10, 1500);
}

} // namespace
