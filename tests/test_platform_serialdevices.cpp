// The list of serial devices, read from a fake /dev and /sys tree.
#include "platform/SerialDevices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SerialDevices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        for (const char* pszNode : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyACM0", "ttyS4", "ttyS5", "ttyS6",
                                    "ttySAC", "tty1", "null"})
            File("dev/" + std::string(pszNode), "");
        fs::create_directories(m_root / "dev/serial/by-id");
        fs::create_symlink("../../ttyUSB1",
                           m_root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        fs::create_symlink("../../ttyUSB7", m_root / "dev/serial/by-id/usb-Gone_Adapter-if00-port0");

        // ttyUSB1: an FTDI adapter with its names; ttyUSB0: only the USB ids; ttyACM0: a CDC device.
        UsbTty("ttyUSB1", "usb1/1-1", "1-1:1.0/ttyUSB1",
               {{"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}});
        UsbTty("ttyUSB0", "usb1/1-2", "1-2:1.0/ttyUSB0", {{"idVendor", "1a86"}, {"idProduct", "7523"}});
        UsbTty("ttyACM0", "usb2/2-1", "2-1:1.0", {{"manufacturer", "Microchip"}, {"product", "PICkit"}});
        // ttyS4 has a 16550A behind it (type 4); ttyS5 is a placeholder (type 0); ttyS6 has no sysfs.
        File("sys/class/tty/ttyS4/type", "4\n");
        File("sys/class/tty/ttyS5/type", "0\n");
    }

    void File(const std::string& strPath, const std::string& strText) const {
        fs::create_directories((m_root / strPath).parent_path());
        std::ofstream(m_root / strPath) << strText;
    }
    void UsbTty(const std::string& strName, const std::string& strUsbDevice, const std::string& strBelow,
                std::vector<std::pair<std::string, std::string>> attributes) const {
        const std::string strDevice = "sys/devices/pci0000:00/0000:00:14.0/" + strUsbDevice;
        for (const auto& [strAttr, strValue] : attributes)
            File(strDevice + "/" + strAttr, strValue + "\n");
        fs::create_directories(m_root / strDevice / strBelow);
        fs::create_directories(m_root / "sys/class/tty" / strName);
        fs::create_symlink(m_root / strDevice / strBelow, m_root / "sys/class/tty" / strName / "device");
    }

    CTempDir m_temp{"zelkor-devs"};
    const fs::path m_root = m_temp.Path();
};

TEST_F(SerialDevices, ByIdLinksFirstThenNodesWithWhatIsBehindThem) {
    const std::vector<CSerialDeviceInfo> devices = ListSerialDevices(m_root.string());
    const struct {
        const char* pszPath;
        const char* pszTarget;
        const char* pszVendor;
        const char* pszModel;
    } expected[] = {
        // The by-id link stands for ttyUSB1, which is not listed again; the stale link is left out.
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB1", "FTDI",
         "FT232R USB UART"},
        {"/dev/ttyUSB0", "", "1a86", "7523"},
        {"/dev/ttyUSB10", "", "", ""},
        {"/dev/ttyACM0", "", "Microchip", "PICkit"},
        {"/dev/ttyS4", "", "", ""},
    };
    ASSERT_EQ(devices.size(), std::size(expected));
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(devices[i].strPath, expected[i].pszPath) << i;
        EXPECT_EQ(devices[i].strTarget, expected[i].pszTarget) << i;
        EXPECT_EQ(devices[i].strVendor, expected[i].pszVendor) << i;
        EXPECT_EQ(devices[i].strModel, expected[i].pszModel) << i;
    }
    EXPECT_TRUE(ListSerialDevices((m_root / "nothing").string()).empty());
}

// Whether the user may open a device is told from its permissions, without opening it.
TEST_F(SerialDevices, AccessibleFollowsTheUsersRights) {
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    chmod((m_root / "dev/ttyUSB0").c_str(), 0666);
    chmod((m_root / "dev/ttyUSB1").c_str(), 0600); // root's, as a port of the dialout group is to others
    chmod((m_root / "dev/ttyACM0").c_str(), 0644);
    // Bit i: device i may be opened. Root may open all; the others are checked as another user.
    auto accessBits = [](const std::string& strRoot) {
        int nBits = 0;
        const auto devices = ListSerialDevices(strRoot);
        for (size_t i = 0; i < devices.size(); ++i)
            nBits |= devices[i].bAccessible ? 1 << i : 0;
        return nBits;
    };
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make files another user may not open";
    EXPECT_EQ(accessBits(m_root.string()), 0x1F);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(255);
        _exit(accessBits(m_root.string()));
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    // by-id (ttyUSB1) no, ttyUSB0 yes, ttyUSB10 (0644) no, ttyACM0 no, ttyS4 (0644) no.
    EXPECT_EQ(WEXITSTATUS(nStatus), 0x02);
}

} // namespace
