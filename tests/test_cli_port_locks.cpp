// zelkor-cli and what can hold a port: lock files in /var/lock that are not regular files, a run
// killed or hung up on zelkor-sim's pseudo-terminal, an exclusive mode left behind, and a built-in
// simulator that cannot start.
#include "chips/Catalogue.h"
#include "support/CliRun.h"
#include "support/PtyPair.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char kLockDir[] = "/var/lock";

// The lock file zelkor-cli takes for a device under /dev: /var/lock/LCK..pts_5 for /dev/pts/5.
std::string LockPathOf(const std::string& strDevice) {
    std::string strName = strDevice.substr(5);
    std::replace(strName.begin(), strName.end(), '/', '_');
    return std::string(kLockDir) + "/LCK.." + strName;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// Whether the terminal is out of every exclusive mode within 5 s. A root open goes through the
// mode, a user's open fails until it is gone.
bool WaitUntilNotExclusive(const std::string& strDevice) {
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
        const int fd = open(strDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        int nExclusive = 1;
        if (fd >= 0) {
            ioctl(fd, TIOCGEXCL, &nExclusive);
            close(fd);
        }
        if (nExclusive == 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class CliPortLocks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        for (const std::string& strPath : m_planted)
            fs::remove_all(strPath, ec);
    }
    // Whether tests may put files into the system's lock directory, which zelkor-cli uses.
    static bool LockDirWritable() { return access(kLockDir, W_OK | X_OK) == 0; }
    // Starts zelkor-cli in the temp directory, standard output into out.txt.
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), ZELKOR_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& str : args)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        const std::string strOut = m_strDir + "/out.txt";
        m_pid = fork();
        if (m_pid == 0) {
            const int fdIn = open("/dev/null", O_RDWR);
            const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fdIn < 0 || fdOut < 0 || chdir(m_strDir.c_str()) != 0)
                _exit(127);
            dup2(fdIn, 0);
            dup2(fdOut, 1);
            dup2(fdIn, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(m_pid, 0);
    }
    bool WaitForOutput(const std::string& strText) const {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            if (ReadFile(m_strDir + "/out.txt").find(strText) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Sends the signal and reaps the program: its exit status, or minus the signal that ended it.
    int SignalAndReap(int nSignal) {
        kill(m_pid, nSignal);
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -WTERMSIG(nStatus);
    }
    // The first line on standard error of a read on strPort, which must not open.
    std::string BusyLine(const std::string& strPort) const {
        const CCliResult r = RunZelkorCli({"--no-settings", "read", "-c", "16F84A", "-p", strPort}, m_strDir);
        EXPECT_EQ(r.nExit, 3) << r.strErr;
        const std::vector<std::string> lines = SplitLines(r.strErr);
        return lines.empty() ? "" : lines[0];
    }

    CTempDir m_temp{"zelkor-cliportlocks"};
    const std::string m_strDir = m_temp.Path();
    pid_t m_pid = -1;
    std::vector<std::string> m_planted; // removed at the end
};

// A run that was killed (SIGKILL) or whose terminal went (SIGHUP) mid-read: the next run on the
// same simulator opens the port and reads. SIGHUP ends as SIGTERM does: status 129, the settings
// saved, the port closed and its lock file removed.
TEST_F(CliPortLocks, KilledOrHungUpRunLeavesThePortToTheNextOne) {
    CSimProcess sim({"--paced"});
    ASSERT_EQ(sim.m_strSlave.rfind("/dev/pts/", 0), 0u) << sim.m_strSlave;
    const std::string strLock = LockPathOf(sim.m_strSlave);
    m_planted.push_back(strLock);
    char szIni[16];
    std::snprintf(szIni, sizeof szIni, "ptype=%03d", FindChipByName("PIC16F877A"));
    for (int nSignal : {SIGKILL, SIGHUP}) {
        SCOPED_TRACE(nSignal);
        fs::remove(m_strDir + "/Zelkor.ini");
        fs::remove(m_strDir + "/out.txt");
        Start({"-p", sim.m_strSlave, "-c", "PIC16F877A", "-y", "--save-settings", "read"});
        ASSERT_TRUE(WaitForOutput("Чтение.\n")) << ReadFile(m_strDir + "/out.txt");
        const pid_t pid = m_pid;
        const int nExit = SignalAndReap(nSignal);
        if (nSignal == SIGHUP) {
            EXPECT_EQ(nExit, 129);
            EXPECT_EQ(ReadFile(m_strDir + "/Zelkor.ini"), szIni);
            EXPECT_FALSE(fs::exists(strLock)) << "the port was not closed";
        } else {
            EXPECT_EQ(nExit, -SIGKILL);
            if (LockDirWritable()) {
                EXPECT_NE(ReadFile(strLock).find(std::to_string(pid)), std::string::npos);
            }
            // The simulator clears the mode once it sees the port closed; that takes it a moment.
            ASSERT_TRUE(WaitUntilNotExclusive(sim.m_strSlave)) << "the exclusive mode stayed";
        }
        const CCliResult r =
            RunZelkorCli({"--no-settings", "-p", sim.m_strSlave, "-c", "PIC16F84A", "-y", "read"}, m_strDir);
        EXPECT_EQ(r.nExit, 0) << r.strErr << r.strOut;
    }
    EXPECT_EQ(sim.Stop(), 0);
}

// Only a regular file is a lock: a FIFO (which hung the program) or an empty directory under the
// lock's name goes; what cannot be removed, and a live process's lock, are named on the line.
TEST_F(CliPortLocks, LockFilesThatAreNotRegularFilesDoNotHoldThePort) {
    if (!LockDirWritable())
        GTEST_SKIP() << kLockDir << " is not writable";
    CSimProcess sim({});
    ASSERT_EQ(sim.m_strSlave.rfind("/dev/pts/", 0), 0u) << sim.m_strSlave;
    const std::string strLock = LockPathOf(sim.m_strSlave);
    m_planted.push_back(strLock);
    const std::vector<std::string> read = {"--no-settings", "-p", sim.m_strSlave, "-c",
                                           "PIC16F84A",     "-y", "read"};
    for (bool bFifo : {true, false}) {
        ASSERT_EQ(bFifo ? mkfifo(strLock.c_str(), 0644) : mkdir(strLock.c_str(), 0755), 0) << bFifo;
        const CCliResult r = RunZelkorCli(read, m_strDir);
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_FALSE(fs::exists(fs::symlink_status(strLock))) << bFifo;
    }

    fs::create_directories(strLock + "/inside");
    EXPECT_EQ(BusyLine(sim.m_strSlave), "zelkor-cli: " + sim.m_strSlave + ": blocked by " + strLock +
                                            ", which is not a regular file and cannot be removed: remove it");
    fs::remove_all(strLock);

    std::ofstream(strLock) << std::to_string(sim.m_pid) << "\n";
    EXPECT_EQ(BusyLine(sim.m_strSlave), "zelkor-cli: " + sim.m_strSlave +
                                            ": in use by another program (lock file " + strLock +
                                            " of process " + std::to_string(sim.m_pid) + ")");
    fs::remove(strLock);
    EXPECT_EQ(sim.Stop(), 0);
}

// A terminal left in exclusive mode by a holder whose lock file is stale (a real port that a killed
// program's child or another program still has open): the line says so and how to find the holders.
TEST_F(CliPortLocks, ExclusiveModeLeftByAProcessThatEndedIsExplained) {
    if (!LockDirWritable())
        GTEST_SKIP() << kLockDir << " is not writable";
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    ASSERT_EQ(ioctl(pty.m_nSlaveFd, TIOCEXCL), 0);
    const std::string strLock = LockPathOf(pty.m_strSlavePath);
    m_planted.push_back(strLock);
    const pid_t dead = DeadPid();
    std::ofstream(strLock) << dead << "\n";
    EXPECT_EQ(
        BusyLine(pty.m_strSlavePath),
        "zelkor-cli: " + pty.m_strSlavePath + ": in exclusive mode, left by process " + std::to_string(dead) +
            ", which has ended (its lock file " + strLock +
            " was stale); the mode ends when every program that has the port open closes it (fuser -v " +
            pty.m_strSlavePath + " names them)");
    EXPECT_FALSE(fs::exists(strLock));
    ioctl(pty.m_nSlaveFd, TIOCNXCL);
}

// batch names the holder of a locked port as the other commands do, and the ports that open go on.
TEST_F(CliPortLocks, BatchNamesTheHolderOfALockedPort) {
    if (!LockDirWritable())
        GTEST_SKIP() << kLockDir << " is not writable";
    CSimProcess sim({});
    ASSERT_EQ(sim.m_strSlave.rfind("/dev/pts/", 0), 0u) << sim.m_strSlave;
    const std::string strLock = LockPathOf(sim.m_strSlave);
    m_planted.push_back(strLock);
    std::ofstream(strLock) << std::to_string(sim.m_pid) << "\n";
    const std::string strCause =
        "in use by another program (lock file " + strLock + " of process " + std::to_string(sim.m_pid) + ")";
    EXPECT_EQ(BusyLine(sim.m_strSlave), "zelkor-cli: " + sim.m_strSlave + ": " + strCause);

    const CCliResult r = RunZelkorCli(
        {"--no-settings", "batch", "-p", sim.m_strSlave + ",sim", "-c", "PIC16F84A", "-y", "blank"},
        m_strDir);
    EXPECT_EQ(r.nExit, 1) << r.strErr;
    EXPECT_NE(r.strErr.find("port " + sim.m_strSlave + " (" + sim.m_strSlave +
                            ") does not open: " + strCause + "\n"),
              std::string::npos)
        << r.strErr;
    EXPECT_NE(r.strOut.find("sim#1: passed"), std::string::npos) << r.strOut;
    fs::remove(strLock);
    EXPECT_EQ(sim.Stop(), 0);
}

// The built-in simulator is the port: when it cannot start, the port does not open (status 3), and
// the line says why. A FIFO as the state file does not hang the start.
TEST_F(CliPortLocks, SimulatorThatCannotStartIsAPortThatDoesNotOpen) {
    const std::string strFifo = m_strDir + "/fifo.hex";
    ASSERT_EQ(mkfifo(strFifo.c_str(), 0644), 0);
    std::ofstream(m_strDir + "/text.hex") << "not a HEX file\n";
    const struct {
        std::string strState;
        std::string strWhy;
    } cases[] = {
        {m_strDir + "/no/such/folder/state.hex",
         "cannot use the simulator state '" + m_strDir + "/no/such/folder/state.hex': no such folder"},
        {m_strDir, "cannot use the simulator state '" + m_strDir + "': not a regular file"},
        {strFifo, "cannot use the simulator state '" + strFifo + "': not a regular file"},
        {m_strDir + "/text.hex",
         "cannot read the simulator state '" + m_strDir + "/text.hex': not a state file"},
    };
    for (const auto& c : cases) {
        const CCliResult r = RunZelkorCli(
            {"--no-settings", "-p", "sim", "--sim-state", c.strState, "-c", "PIC16F84A", "read"}, m_strDir);
        EXPECT_EQ(r.nExit, 3) << c.strState;
        EXPECT_EQ(r.strErr, "zelkor-cli: sim: " + c.strWhy + "\n");
    }
    EXPECT_EQ(ReadFile(m_strDir + "/text.hex"), "not a HEX file\n");
}

} // namespace
