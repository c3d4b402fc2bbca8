// Why the system serial port did not open: each reason on a real terminal, a file or a path.
#include "platform/SerialPort.h"
#include "support/PortHolder.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const uid_t kNobody = 65534;

// Runs pfn in a child process and gives back what it exited with (-1: it did not exit normally).
int RunInChild(int (*pfn)(const std::string&), const std::string& strArg) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(pfn(strArg));
    int nStatus = 0;
    if (pid < 0 || waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus))
        return -1;
    return WEXITSTATUS(nStatus);
}

int OpenFailureCode(const std::string& strDevice) {
    auto pPort = CreateSystemSerialPort("");
    return pPort->Open(strDevice) ? 100 : static_cast<int>(pPort->LastFailure());
}

EPortFailure FailureOf(const std::string& strDevice) {
    auto pPort = CreateSystemSerialPort("");
    EXPECT_FALSE(pPort->Open(strDevice)) << strDevice;
    return pPort->LastFailure();
}

TEST(PortFailures, MissingPathsAndNonTerminals) {
    CTempDir temp{"zelkor-fail"};
    ASSERT_TRUE(temp.IsValid());
    std::ofstream(temp / "plain") << "a file, not a port";
    const struct {
        std::string strDevice;
        EPortFailure failure;
    } cases[] = {
        {"/nonexistent/zelkor-port", EPortFailure::kNotFound},
        {temp / "plain/below", EPortFailure::kNotFound}, // a file where a directory should be
        {temp / "plain", EPortFailure::kNotSerial},
        {"/dev/null", EPortFailure::kNotSerial},
        {temp.Path(), EPortFailure::kNotSerial}, // a directory
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureOf(c.strDevice), c.failure) << c.strDevice;
}

TEST(PortFailures, PortHeldByAnotherProcessIsBusy) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    CPortHolder holder(pty.m_strSlavePath);
    ASSERT_TRUE(holder.IsHolding());
    EXPECT_EQ(FailureOf(pty.m_strSlavePath), EPortFailure::kBusy);
    holder.Release();

    // Once it is gone (and its exclusive mode, which stays on the terminal, is cleared) the port
    // opens, and the reason is cleared.
    ASSERT_EQ(ioctl(pty.m_nSlaveFd, TIOCNXCL), 0);
    auto pPort = CreateSystemSerialPort("");
    EXPECT_TRUE(pPort->Open(pty.m_strSlavePath));
    EXPECT_EQ(pPort->LastFailure(), EPortFailure::kNone);
}

TEST(PortFailures, LockFileOfALiveProcessIsBusy) {
    CPtyPair pty;
    CTempDir temp{"zelkor-fail"};
    ASSERT_TRUE(pty.IsOpen() && temp.IsValid());
    std::string strName = pty.m_strSlavePath.substr(5); // pts/5 -> LCK..pts_5
    for (char& c : strName)
        if (c == '/')
            c = '_';
    char szPid[16];
    std::snprintf(szPid, sizeof szPid, "%10d\n", static_cast<int>(getppid())); // alive, not us
    std::ofstream(temp / ("LCK.." + strName)) << szPid;
    auto pPort = CreateSystemSerialPort(temp.Path());
    EXPECT_FALSE(pPort->Open(pty.m_strSlavePath));
    EXPECT_EQ(pPort->LastFailure(), EPortFailure::kBusy);
}

// A user outside the group that owns the port (dialout for real ports) may not open it.
TEST(PortFailures, PortTheUserMayNotOpenIsAPermissionFailure) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    if (geteuid() == 0) {
        // Root opens anything: the open runs as an unprivileged user.
        ASSERT_EQ(chown(pty.m_strSlavePath.c_str(), 0, 0), 0);
        ASSERT_EQ(chmod(pty.m_strSlavePath.c_str(), 0600), 0);
        const int nCode = RunInChild(
            [](const std::string& strPath) {
                if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    return 101;
                return OpenFailureCode(strPath);
            },
            pty.m_strSlavePath);
        ASSERT_NE(nCode, 101) << "could not become an unprivileged user";
        EXPECT_EQ(nCode, static_cast<int>(EPortFailure::kPermission));
    } else {
        if (chmod(pty.m_strSlavePath.c_str(), 0) != 0)
            GTEST_SKIP() << "cannot take the permissions of our own terminal away";
        EXPECT_EQ(FailureOf(pty.m_strSlavePath), EPortFailure::kPermission);
    }
}

} // namespace
