// The system serial port and other programs on the same terminal: their exclusive mode and the
// UUCP lock files in the lock directory are honoured, and ours are given back at the close.
#include "platform/SerialPort.h"
#include "support/PtyPair.h"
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
#include <unistd.h>

namespace {

// A process of the test's own: it runs until the end of the test, or exits at once (a dead pid).
class CChild {
public:
    // pfnWork runs in the child, then the child waits until it is killed.
    explicit CChild(void (*pfnWork)(const std::string&) = nullptr, const std::string& strArg = "") {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            if (pfnWork)
                pfnWork(strArg);
            char ch = 1;
            [[maybe_unused]] ssize_t n = write(fds[1], &ch, 1);
            for (;;)
                pause();
        }
        close(fds[1]);
        char ch = 0;
        [[maybe_unused]] ssize_t n = read(fds[0], &ch, 1); // the work is done
        close(fds[0]);
    }
    ~CChild() { Kill(); }
    void Kill() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t m_pid = -1;
};

pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A child that has ended and is not reaped yet; the caller reaps it.
pid_t UnreapedPid() {
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    // Until the child has ended, which waitid sees without reaping it.
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    return pid;
}

std::string PidText(long nPid) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%10ld\n", nPid);
    return sz;
}

int ExclusiveMode(int fd) {
    int nExclusive = -1;
    EXPECT_EQ(ioctl(fd, TIOCGEXCL, &nExclusive), 0);
    return nExclusive;
}

class PortLocks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pty.IsOpen());
        ASSERT_TRUE(m_temp.IsValid());
        std::filesystem::create_directory(m_dir / "lock");
        m_pPort = CreateSystemSerialPort((m_dir / "lock").string());
        // "/dev/pts/5" → LCK..pts_5
        std::string strName = m_pty.m_strSlavePath.substr(5);
        std::replace(strName.begin(), strName.end(), '/', '_');
        m_lockPath = m_dir / "lock" / ("LCK.." + strName);
    }
    void TearDown() override { m_pPort.reset(); }

    std::string ReadLock() const {
        std::ifstream in(m_lockPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteLock(const std::string& strText) const {
        std::ofstream(m_lockPath, std::ios::binary) << strText;
    }
    bool LockDirEmpty() const { return std::filesystem::is_empty(m_dir / "lock"); }

    CPtyPair m_pty;
    CTempDir m_temp{"zelkor-locks"};
    const std::filesystem::path m_dir = m_temp.Path();
    std::filesystem::path m_lockPath;
    std::unique_ptr<CSerialPort> m_pPort;
};

TEST_F(PortLocks, ExclusiveModeOfAnotherProgramMeansBusyAndStaysSet) {
    CChild holder(
        [](const std::string& strPath) {
            int fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 || ioctl(fd, TIOCEXCL) != 0)
                _exit(1);
        },
        m_pty.m_strSlavePath);
    ASSERT_EQ(ExclusiveMode(m_pty.m_nSlaveFd), 1);

    EXPECT_FALSE(m_pPort->Open(m_pty.m_strSlavePath)); // we run as root, whom TIOCEXCL lets in
    EXPECT_FALSE(m_pPort->IsOpen());
    m_pPort->Close();
    EXPECT_EQ(ExclusiveMode(m_pty.m_nSlaveFd), 1) << "the other program lost its exclusive mode";
    EXPECT_TRUE(LockDirEmpty()) << "the failed open left its lock file";

    // Once the other program lets go of the mode, the port opens.
    holder.Kill();
    ASSERT_EQ(ioctl(m_pty.m_nSlaveFd, TIOCNXCL), 0);
    EXPECT_TRUE(m_pPort->Open(m_pty.m_strSlavePath));
}

TEST_F(PortLocks, OpenTakesLockAndExclusiveModeAndCloseGivesThemBack) {
    // A link outside /dev locks the device it names.
    const std::filesystem::path link = m_dir / "com1";
    std::filesystem::create_symlink(m_pty.m_strSlavePath, link);
    for (const std::string& strDevice : {m_pty.m_strSlavePath, link.string()}) {
        ASSERT_TRUE(m_pPort->Open(strDevice)) << strDevice;
        EXPECT_EQ(ExclusiveMode(m_pty.m_nSlaveFd), 1) << strDevice;
        EXPECT_EQ(ReadLock(), PidText(getpid())) << strDevice;
        m_pPort->Close();
        EXPECT_EQ(ExclusiveMode(m_pty.m_nSlaveFd), 0) << strDevice;
        EXPECT_TRUE(LockDirEmpty()) << strDevice;
    }

    // No lock directory: the port opens without a lock.
    auto pNoLocks = CreateSystemSerialPort((m_dir / "missing").string());
    EXPECT_TRUE(pNoLocks->Open(m_pty.m_strSlavePath));
}

TEST_F(PortLocks, LockOfALiveProcessRefusesAndALeftOneIsReplaced) {
    CChild live;
    ASSERT_GT(live.m_pid, 0);
    const pid_t unreaped = UnreapedPid();
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    using Cause = CPortBusyCause;
    struct Case {
        const char* pszName;
        std::string strLock;
        bool bOld;
        bool bOpens;
        Cause::EWhat busy; // why it did not open
        long nPid;         // the holder named
    } cases[] = {
        {"LiveOtherProcess", PidText(live.m_pid), false, false, Cause::kLockOfProcess, live.m_pid},
        {"LiveLeftAligned", std::to_string(live.m_pid) + "\n", false, false, Cause::kLockOfProcess,
         live.m_pid},
        {"ThisProcess", PidText(getpid()), false, false, Cause::kLockOfProcess, getpid()},
        {"DeadProcess", PidText(DeadPid()), false, true, Cause::kUnknown, 0},
        {"EndedNotReaped", PidText(unreaped), false, true, Cause::kUnknown, 0},
        {"EmptyBeingWritten", "", false, false, Cause::kLockBeingWritten, 0},
        {"EmptyLeftBehind", "", true, true, Cause::kUnknown, 0},
    };
    for (const Case& c : cases) {
        WriteLock(c.strLock);
        if (c.bOld)
            std::filesystem::last_write_time(m_lockPath, old);
        EXPECT_EQ(m_pPort->Open(m_pty.m_strSlavePath), c.bOpens) << c.pszName;
        if (!c.bOpens) {
            EXPECT_EQ(m_pPort->LastFailure(), EPortFailure::kBusy) << c.pszName;
            const CPortBusyCause cause = m_pPort->LastBusyCause();
            EXPECT_EQ(cause.what, c.busy) << c.pszName;
            EXPECT_EQ(cause.strLockFile, m_lockPath.string()) << c.pszName;
            EXPECT_EQ(cause.nPid, c.nPid) << c.pszName;
        }
        EXPECT_EQ(ReadLock(), c.bOpens ? PidText(getpid()) : c.strLock) << c.pszName;
        EXPECT_EQ(ExclusiveMode(m_pty.m_nSlaveFd), c.bOpens ? 1 : 0) << c.pszName;
        m_pPort->Close();
        EXPECT_EQ(std::filesystem::exists(m_lockPath), !c.bOpens) << c.pszName;
        std::filesystem::remove(m_lockPath);
    }
    waitpid(unreaped, nullptr, 0);
}

// Nothing but a regular file is a lock: a FIFO (whose open would wait for a writer), a directory
// or a link under the lock's name is removed as a left-over lock, without being opened.
TEST_F(PortLocks, WhatIsNotARegularFileIsNoLockAndGoes) {
    const std::string strLock = m_lockPath.string();
    const struct {
        const char* pszName;
        int (*pfnMake)(const std::string&);
    } cases[] = {
        {"Fifo", [](const std::string& str) { return mkfifo(str.c_str(), 0644); }},
        {"EmptyDirectory", [](const std::string& str) { return mkdir(str.c_str(), 0755); }},
        {"DanglingLink",
         [](const std::string& str) { return symlink("/nonexistent/zelkor-lock", str.c_str()); }},
        {"LinkToALiveLock",
         [](const std::string& str) {
             std::ofstream(str + ".real") << PidText(getppid());
             return symlink((str + ".real").c_str(), str.c_str());
         }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.pfnMake(strLock), 0) << c.pszName;
        EXPECT_TRUE(m_pPort->Open(m_pty.m_strSlavePath)) << c.pszName;
        EXPECT_EQ(ReadLock(), PidText(getpid())) << c.pszName;
        m_pPort->Close();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_lockPath))) << c.pszName;
        std::filesystem::remove(strLock + ".real");
    }

    // A directory with something in it is not removed: the port is blocked, and the line says by what.
    std::filesystem::create_directories(m_lockPath / "inside");
    EXPECT_FALSE(m_pPort->Open(m_pty.m_strSlavePath));
    EXPECT_EQ(m_pPort->LastFailure(), EPortFailure::kBusy);
    EXPECT_EQ(m_pPort->LastBusyCause().what, CPortBusyCause::kLockNotAFile);
    EXPECT_EQ(m_pPort->LastBusyCause().strLockFile, strLock);
    EXPECT_TRUE(std::filesystem::is_directory(m_lockPath / "inside"));
    EXPECT_EQ(ExclusiveMode(m_pty.m_nSlaveFd), 0);
}

// An exclusive mode on the terminal whose owner's lock file was left by a process that has ended:
// reported as that, not as an ordinary busy port, and the mode is left alone.
TEST_F(PortLocks, ExclusiveModeLeftByAProcessThatEndedIsNamed) {
    ASSERT_EQ(ioctl(m_pty.m_nSlaveFd, TIOCEXCL), 0);
    const pid_t dead = DeadPid();
    WriteLock(PidText(dead));
    EXPECT_FALSE(m_pPort->Open(m_pty.m_strSlavePath));
    EXPECT_EQ(m_pPort->LastFailure(), EPortFailure::kBusy);
    const CPortBusyCause cause = m_pPort->LastBusyCause();
    EXPECT_EQ(cause.what, CPortBusyCause::kStaleExclusive);
    EXPECT_EQ(cause.nPid, dead);
    EXPECT_EQ(cause.strLockFile, m_lockPath.string());
    EXPECT_EQ(ExclusiveMode(m_pty.m_nSlaveFd), 1);
    EXPECT_TRUE(LockDirEmpty());

    // Without a lock file left behind, nothing more is known.
    EXPECT_FALSE(m_pPort->Open(m_pty.m_strSlavePath));
    EXPECT_EQ(m_pPort->LastBusyCause().what, CPortBusyCause::kUnknown);
    ASSERT_EQ(ioctl(m_pty.m_nSlaveFd, TIOCNXCL), 0);
}

} // namespace
