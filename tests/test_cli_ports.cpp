// zelkor-cli and the serial ports: the ports command on a fake device tree, and the line on standard
// error that names the device and the cause when a port does not open.
#include "platform/SerialPort.h"
#include "support/CliRun.h"
#include "support/PortHolder.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks what zelkor-cli prints about serial devices, running the real program in a temporary
// directory. The listing test builds a small dev and sys tree there and points ZELKOR_DEVICE_ROOT
// at it for the length of a run. Two of the tests of a port that does not open go through
// FailedReadErrors, which checks the exit status and the box on standard output before handing
// back the error lines. The last test must lose root first, so it runs the program from a forked
// child and gets the error text back through a pipe and the status through the child's exit code.
const uid_t kNobody = 65534;
const char kBusyBox[] = "Выбраный порт занят!\n";

class CliPorts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    // Parent directories are made on demand, so a test can name a deep path straight away. The
    // stream is a temporary that closes at the end of its statement, so the text is on disk before
    // the program starts.
    void File(const std::string& strPath, const std::string& strText) const {
        fs::create_directories((fs::path(m_strDir) / strPath).parent_path());
        std::ofstream(fs::path(m_strDir) / strPath) << strText;
    }
    // The lines on standard error of a read on strPort, which must not open.
    std::vector<std::string> FailedReadErrors(const std::string& strPort) const {
        const CCliResult r = RunZelkorCli({"read", "-c", "16F84A", "-p", strPort}, m_strDir);
        EXPECT_EQ(r.nExit, 3) << r.strErr;
        EXPECT_NE(r.strOut.find(kBusyBox), std::string::npos) << r.strOut;
        return SplitLines(r.strErr);
    }
    CTempDir m_temp{"zelkor-cliports"};
    // Initialised from m_temp, so it has to stay declared after it.
    const std::string m_strDir = m_temp.Path();
};

TEST_F(CliPorts, ListsTheDevicesInColumnsAfterAHeader) {
    const std::string strRoot = m_strDir + "/root";
    File("root/dev/ttyUSB1", "");
    File("root/dev/ttyACM0", "");
    fs::create_directories(strRoot + "/dev/serial/by-id");
    fs::create_symlink("../../ttyUSB1", strRoot + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0");
    const std::string strUsb = "root/sys/devices/pci0000:00/usb1/1-1";
    File(strUsb + "/manufacturer", "FTDI\n");
    File(strUsb + "/product", "FT232R USB UART\n");
    fs::create_directories(m_strDir + "/" + strUsb + "/1-1:1.0/ttyUSB1");
    fs::create_directories(strRoot + "/sys/class/tty/ttyUSB1");
    fs::create_symlink(m_strDir + "/" + strUsb + "/1-1:1.0/ttyUSB1",
                       strRoot + "/sys/class/tty/ttyUSB1/device");
    chmod((strRoot + "/dev/ttyUSB1").c_str(), 0666);
    chmod((strRoot + "/dev/ttyACM0").c_str(), 0);

    setenv("ZELKOR_DEVICE_ROOT", strRoot.c_str(), 1);
    const CCliResult r = RunZelkorCli({"ports"}, m_strDir);
    unsetenv("ZELKOR_DEVICE_ROOT");
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strErr, "");
    const std::vector<std::string> lines = SplitLines(r.strOut);
    ASSERT_EQ(lines.size(), 3u) << r.strOut;
    // Columns line up: each starts at the same place on every line.
    const std::string strLink = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0";
    const size_t nTarget = strLink.size() + 2;
    EXPECT_EQ(lines[0].rfind("device", 0), 0u);
    EXPECT_EQ(lines[0].find("target"), nTarget);
    EXPECT_EQ(lines[1].rfind(strLink + "  /dev/ttyUSB1  FTDI    FT232R USB UART  ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("/dev/ttyACM0", 0), 0u) << lines[2];
    EXPECT_EQ(lines[2].find("-"), nTarget) << lines[2];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "yes");
    const std::string strAccess = geteuid() == 0 ? "yes" : "no"; // root may open a file of mode 0
    EXPECT_EQ(lines[2].substr(lines[2].size() - strAccess.size()), strAccess);
    EXPECT_EQ(lines[0].find("access"), lines[1].size() - 3);

    // No devices: the header alone.
    setenv("ZELKOR_DEVICE_ROOT", (m_strDir + "/nothing").c_str(), 1);
    const CCliResult empty = RunZelkorCli({"ports"}, m_strDir);
    unsetenv("ZELKOR_DEVICE_ROOT");
    EXPECT_EQ(empty.nExit, 1); // found nothing
    EXPECT_EQ(empty.strErr, "zelkor-cli: no serial device found\n");
    EXPECT_EQ(SplitLines(empty.strOut).size(), 1u) << empty.strOut;
}

TEST_F(CliPorts, FailureNamesTheDeviceAndTheCause) {
    File("plain", "a file, not a port");
    File("Zelkor.ini", "com2=  \r\ncom3=/nonexistent/zelkor-usb\r\n");
    const struct {
        std::string strPort;
        std::string strLine;
    } cases[] = {
        {"/nonexistent/zelkor-port", "zelkor-cli: /nonexistent/zelkor-port: not found"},
        {m_strDir + "/plain", "zelkor-cli: " + m_strDir + "/plain: not a serial device"},
        {"COM3", "zelkor-cli: /nonexistent/zelkor-usb: not found"},
        {"COM2", "zelkor-cli: COM2: the com2 key of the settings names no device"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = FailedReadErrors(c.strPort);
        ASSERT_EQ(lines.size(), 2u) << c.strPort;
        EXPECT_EQ(lines[0], c.strLine);
        // The outcome line gives the same cause.
        EXPECT_EQ(lines[1], "zelkor-cli: read failed: " + c.strLine.substr(strlen("zelkor-cli: ")));
    }
}

TEST_F(CliPorts, PortHeldByAnotherProgramIsInUse) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    CPortHolder holder(pty.m_strSlavePath);
    ASSERT_TRUE(holder.IsHolding());
    const std::vector<std::string> lines = FailedReadErrors(pty.m_strSlavePath);
    // The port has to stay held until the run is over; the assertions below need only the
    // collected lines.
    holder.Release();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "zelkor-cli: " + pty.m_strSlavePath + ": in use by another program");
}

// A user outside the port's group is told the fix.
TEST_F(CliPorts, PortTheUserMayNotOpenGivesTheFix) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run zelkor-cli as a user who may not open a terminal";
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    // Owner and group root with mode 0600 leave no access for a user who is neither, whatever the
    // system's default terminal group is.
    ASSERT_EQ(chown(pty.m_strSlavePath.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(pty.m_strSlavePath.c_str(), 0600), 0);
    // The program runs in this directory as the unprivileged user, who needs to be able to enter
    // it and write there.
    ASSERT_EQ(chmod(m_strDir.c_str(), 0777), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The user id goes last, because once it is given up the process may no longer change its
        // groups. Emptying the supplementary groups keeps root's own from granting access.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(101);
        const CCliResult r = RunZelkorCli({"read", "-c", "16F84A", "-p", pty.m_strSlavePath}, m_strDir);
        const std::string strErr = r.strErr;
        [[maybe_unused]] ssize_t n = write(fds[1], strErr.data(), strErr.size());
        // Leaving by _exit runs no destructors, so the child does not tear down its copies of the
        // fixture and the terminal pair, which the parent still uses.
        _exit(r.nExit);
    }
    // The parent's copy of the write end must be closed, or the loop below would never see the end
    // of the pipe.
    close(fds[1]);
    std::string strErr;
    char buf[512];
    // Reading to the end comes before waitpid, so a child with more text than the pipe holds
    // cannot block while the parent waits for it.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        strErr.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    // 101 is the child's own code for failing to change user; it is told apart here from the exit
    // status of zelkor-cli.
    ASSERT_NE(WEXITSTATUS(nStatus), 101) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(nStatus), 3) << strErr;
    const std::vector<std::string> lines = SplitLines(strErr);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "zelkor-cli: " + pty.m_strSlavePath +
                            ": permission denied (sudo usermod -aG dialout $USER, then log in again)");
}

} // namespace
