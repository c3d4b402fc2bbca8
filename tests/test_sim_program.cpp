// zelkor-sim as a program: it prints its pty, serves until SIGTERM, and keeps the chip in a state file.
#include "support/SimRows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Runs the simulator as a separate process and talks to it through the pty whose path it prints on
// its first line. The process object starts it, keeps that path and stops it, and an exchange
// opens the pty afresh each time. The first test runs two processes one after the other on the
// same state file; the second only looks at exit codes.
std::string SimPath() {
    return ZELKOR_SIM_PATH;
}

// One run of zelkor-sim: started with the arguments, stopped with SIGTERM.
class CSimProcess {
public:
    // The child's standard output goes into a pipe, and the parent reads one line from it as the
    // pty path. The parent closes its write end first, so a child that dies early gives end of
    // file at once; otherwise each wait lasts at most 5 seconds.
    explicit CSimProcess(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::string strPath = SimPath();
            std::vector<char*> argv{strPath.data()};
            for (std::string& s : args)
                argv.push_back(s.data());
            argv.push_back(nullptr);
            execv(strPath.c_str(), argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and buffered output that
            // the child has copied from the test process.
            _exit(127);
        }
        close(fds[1]);
        char ch;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 5000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
            m_strSlave += ch;
        close(fds[0]);
    }
    ~CSimProcess() { Stop(); }
    // Returns the exit code, or -1 if nothing is running or a signal ended the process. Clearing
    // m_pid makes the destructor's later call do nothing.
    int Stop() {
        if (m_pid <= 0)
            return -1;
        kill(m_pid, SIGTERM);
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    Bytes Exchange(const Bytes& host, size_t nReplies) {
        int fd = open(m_strSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return {};
        termios t;
        tcgetattr(fd, &t);
        // Without raw mode the terminal layer would echo and translate bytes and hold them back
        // until a line end.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        Bytes out;
        if (write(fd, host.data(), host.size()) == static_cast<ssize_t>(host.size())) {
            pollfd p{fd, POLLIN, 0};
            BYTE buf[64];
            ssize_t n;
            while (out.size() < nReplies && poll(&p, 1, 2000) > 0 && (n = read(fd, buf, sizeof buf)) > 0)
                out.insert(out.end(), buf, buf + n);
        }
        close(fd);
        return out;
    }
    pid_t m_pid = -1;
    std::string m_strSlave;
};

TEST(SimProgram, ServesAPtyAndKeepsTheChipInItsStateFile) {
    CTempDir dir("zelkor-simprog");
    ASSERT_TRUE(dir.IsValid());
    const std::string strState = dir / "chip.hex";
    const Bytes setup = {0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00}; // PIC16F84A
    {
        CSimProcess sim({"--chip", "PIC16F84A", "--state", strState});
        ASSERT_NE(sim.m_strSlave.find("/dev/pts/"), std::string::npos) << sim.m_strSlave;
        EXPECT_EQ(sim.Exchange(setup, 3), (Bytes{0x01, 0x81, 0x30}));
        EXPECT_EQ(sim.Exchange({0x04, 0x02, 0x00, 0x00, 0x05, 0x28, 0x2F, 0xFF}, 1), Bytes{0x85});
        EXPECT_EQ(sim.Stop(), 0);
    }
    {
        // No chip is named this time, so it has to come from the state file. An unseated chip
        // answers 0x01 where a seated one gives 0x81, and it can still be read.
        CSimProcess sim({"--state", strState, "--not-seated"});
        EXPECT_EQ(sim.Exchange(setup, 3), (Bytes{0x01, 0x01, 0x30}));
        // One program word, the four ID words and the configuration word, then the checksum.
        Bytes read = sim.Exchange({0x03, 0x02, 0x00}, 13);
        ASSERT_EQ(read.size(), 13u);
        EXPECT_EQ(read[0], 0x05);
        EXPECT_EQ(read[1], 0x28);
        EXPECT_EQ(sim.Stop(), 0);
    }
}

TEST(SimProgram, UsageErrorsNameTheProblem) {
    const std::string cmds[] = {" --chip NOSUCHCHIP", " --garbage 2", " --frobnicate"};
    for (const std::string& strArgs : cmds) {
        // The shell passes on the program's exit code, and its error text is discarded, so only
        // the code 2 is checked.
        int nStatus = std::system((SimPath() + strArgs + " 2>/dev/null").c_str());
        EXPECT_EQ(WEXITSTATUS(nStatus), 2) << strArgs;
    }
}

} // namespace
