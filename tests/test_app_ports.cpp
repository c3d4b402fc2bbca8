#include "platform/SerialPort.h"
#include "support/AppFixture.h"
#ifndef _WIN32
#include "support/PtyPair.h"
#endif

namespace {

const char kTitleNoPort[] = "Программатор  Зелкор";

using Ports = CAppDirTest;
using Handler = void (CZelkorDlg::*)();

TEST_F(Ports, PortThatDoesNotOpenLeavesNoPortState) {
    WriteIni("ptype=012\r\nhex_pass=/saved.hex");
    m_host.m_texts[IDC_HEX_EDIT] = "";
    for (auto pfnHandler :
         {&CZelkorDlg::OnCom1, &CZelkorDlg::OnCom2, &CZelkorDlg::OnCom3, &CZelkorDlg::OnCom4}) {
        m_host.m_strTitle.clear();
        m_dlg.m_bPortOpen = 1;
        (m_dlg.*pfnHandler)();
        EXPECT_EQ(m_host.m_strTitle, kTitleNoPort);
        EXPECT_EQ(m_dlg.m_bPortOpen, 0);
        for (int nId : {IDC_VDD_COMBO, IDC_CHIP_COMBO, IDC_HEX_EDIT})
            EXPECT_FALSE(m_host.IsControlEnabled(nId)) << nId;
    }
    // Nothing is read back from the settings while no port is open.
    EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "");
    EXPECT_EQ(m_dlg.m_nChipIndex, 0xFFFF);
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(Ports, SelectionSavesSettingsBeforeOpening) {
    m_dlg.m_nChipIndex = 5;
    m_host.m_texts[IDC_HEX_EDIT] = "/p/a.hex";
    m_dlg.OnCom2();
    EXPECT_EQ(ReadIni(), "ptype=005\r\nhex_pass=/p/a.hex");
}

TEST_F(Ports, ResolvePortDevice) {
    WriteIni("ptype=001\r\ncom2=/dev/ttyUSB0\r\ncom3=/dev/ttyACM1");
    m_dlg.m_mapPortDevices.clear();
    m_dlg.m_mapPortDevices["COM1"] = "/dev/pts/77";
    // The host's map comes first, then the settings key, then the system default. Only resolved
    // here: nothing is opened.
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM1"), "/dev/pts/77");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM3"), "/dev/ttyACM1");
#ifdef _WIN32
    // The system's own ports, in the form that reaches any port number.
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM4"), "\\\\.\\COM4");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM12"), "\\\\.\\COM12");
#else
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM4"), "/dev/ttyS3");
#endif
    EXPECT_EQ(m_dlg.ResolvePortDevice("/dev/ttyACM0"), "/dev/ttyACM0");
    m_dlg.m_mapPortDevices["COM2"] = "/dev/pts/78";
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM2"), "/dev/pts/78");
}

// A key names a port as the command line does: on Windows COMn for any n, or \\.\COMn.
TEST_F(Ports, PortKeysTakeThePortNamesOfTheCommandLine) {
    WriteIni("com1=COM12\r\ncom2=\\\\.\\COM5\r\ncom3=com7\r\ncom4=COMX");
    m_dlg.m_mapPortDevices.clear();
#ifdef _WIN32
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM1"), "\\\\.\\COM12");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM3"), "\\\\.\\com7");
#else
    // Elsewhere a value is a device path: COM12 is a file of the working folder.
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM1"), "COM12");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM3"), "com7");
#endif
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM2"), "\\\\.\\COM5");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM4"), "COMX");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM12"), DefaultDeviceForPort("COM12"));
}

// The port keys are written by hand, with whatever line ends and blanks an editor leaves.
TEST_F(Ports, PortKeysAreReadForgivingly) {
    const struct {
        const char* pszIni;
        const char* pszDevice; // what COM2 resolves to
        const char* pszBadKey; // the raw value reported when the key gives no path
    } cases[] = {
        {"ptype=001\ncom2=/dev/ttyUSB0\nhex_pass=/a.hex\n", "/dev/ttyUSB0", ""},
        {"ptype=001\r\nCOM2 = /dev/ttyUSB0 \t\r\n", "/dev/ttyUSB0", ""},
        {"Com2=\t/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0\rptype=003",
         "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0", ""},
        {"\xEF\xBB\xBF"
         "com2=/dev/ttyACM0",
         "/dev/ttyACM0", ""},
        // Only a key at a line's start counts, and the first such line.
        {"hex_pass=/p/com2=x.hex\r\nxcom2=/dev/x\r\ncom2=/dev/b\r\ncom2=/dev/c", "/dev/b", ""},
        // No usable path: reported, never the built-in default.
        {"ptype=001\r\ncom2=  \r\n", "", "  "},
        {"com2=", "", ""},
        {"ptype=001\r\n", "/dev/ttyS1", ""},
    };
    m_dlg.m_mapPortDevices.clear();
    for (const auto& c : cases) {
        WriteIni(c.pszIni);
        std::string strBadKey = "unset";
        // Without a key the system's own device (on Windows \\.\COM2).
        const std::string strDevice =
            std::string(c.pszDevice) == "/dev/ttyS1" ? DefaultDeviceForPort("COM2") : c.pszDevice;
        EXPECT_EQ(m_dlg.ResolvePortDevice("COM2", &strBadKey), strDevice) << c.pszIni;
        EXPECT_EQ(strBadKey, *c.pszDevice ? "unset" : c.pszBadKey) << c.pszIni;
    }
    // Looking a port up creates no settings file and asks nothing.
    std::filesystem::remove(IniPath());
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM2"), DefaultDeviceForPort("COM2"));
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    EXPECT_TRUE(m_host.m_boxes.empty());
}

// ptype and hex_pass keep their byte-wise rules next to the forgiving port keys.
TEST_F(Ports, SettingsKeysStayByteWise) {
    WriteIni("PTYPE=005\r\nptype = 006\r\ncom1=/dev/x");
    std::string strValue;
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 0);
    // An LF ends a value as a CR does: the next entry is not taken into it.
    WriteIni("ptype=005\nhex_pass=/a.hex");
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 0), 1);
    EXPECT_EQ(strValue, "005");
}

// Why a selection failed, and that a selection that opens clears it.
// A port that another program holds, as the system's port reports it.
class CBusyPort final : public CSerialPort {
public:
    explicit CBusyPort(CPortBusyCause cause) : m_cause(std::move(cause)) {}
    bool Open(const std::string&) override { return false; }
    bool IsOpen() const override { return false; }
    EPortFailure LastFailure() const override { return EPortFailure::kBusy; }
    CPortBusyCause LastBusyCause() const override { return m_cause; }
    void SetBreak() override {}
    void Close() override {}
    bool WriteByte(BYTE) override { return false; }
    WaitResult WaitEvent(CEvent&) override { return kFailed; }
    int Read(BYTE*, int) override { return -1; }

private:
    CPortBusyCause m_cause;
};

// The tool tip's reason names what holds a busy port: the lock file and its process, or the
// exclusive mode left by a process that has ended and how to find who keeps it.
TEST_F(Ports, BusyPortNamesWhatHoldsIt) {
    const std::string strLock = "/var/lock/LCK..ttyUSB0";
    const struct {
        CPortBusyCause cause;
        std::string strText;
    } cases[] = {
        {{CPortBusyCause::kUnknown, "", 0}, "занят другой программой"},
        {{CPortBusyCause::kLockOfProcess, strLock, 4321},
         "занят другой программой (файл блокировки " + strLock + ", процесс 4321)"},
        {{CPortBusyCause::kLockBeingWritten, strLock, 0},
         "занят другой программой (файл блокировки " + strLock + ", номер процесса в нём ещё не записан)"},
        {{CPortBusyCause::kLockNotAFile, strLock, 0},
         "занят: " + strLock + " не обычный файл и не удаляется; удалите его"},
        {{CPortBusyCause::kStaleExclusive, strLock, 4321},
         "в монопольном режиме; его оставил процесс 4321, который уже завершён (файл блокировки " + strLock +
             " устарел). Режим снимется, когда порт закроют все программы, открывшие его (см. fuser -v "
             "/dev/ttyUSB0)"},
    };
    m_dlg.m_mapPortDevices["COM1"] = "/dev/ttyUSB0";
    for (const auto& c : cases) {
        m_dlg.m_link.SetPortFactory([&c] { return std::make_unique<CBusyPort>(c.cause); });
        m_dlg.OnCom1();
        EXPECT_EQ(m_dlg.m_portFailure, EPortFailure::kBusy);
        EXPECT_EQ(m_dlg.PortFailureText(), c.strText);
    }
    // The next selection that fails otherwise says nothing of the last one's holder.
    m_dlg.m_link.SetPortFactory([] { return nullptr; });
    m_dlg.OnCom1();
    EXPECT_EQ(m_dlg.PortFailureText(), "не открывается");
}

// A port the user may not open: the group to join where the system has one (Linux), else no hint.
TEST_F(Ports, PermissionTextNamesTheGroupWhereThereIsOne) {
    m_dlg.m_portFailure = EPortFailure::kPermission;
#ifdef _WIN32
    EXPECT_EQ(m_dlg.PortFailureText(), "нет прав доступа");
#else
    EXPECT_EQ(m_dlg.PortFailureText(), "нет прав доступа (нужна группа dialout)");
#endif
}

// A serial server on the network that could not be reached, as the system's port reports it.
class CUnreachedServer final : public CSerialPort {
public:
    CUnreachedServer(EPortFailure failure, std::string strAddress)
        : m_failure(failure), m_strAddress(std::move(strAddress)) {}
    bool Open(const std::string&) override { return false; }
    bool IsOpen() const override { return false; }
    EPortFailure LastFailure() const override { return m_failure; }
    std::string LastFailureAddress() const override { return m_strAddress; }
    void SetBreak() override {}
    void Close() override {}
    bool WriteByte(BYTE) override { return false; }
    WaitResult WaitEvent(CEvent&) override { return kFailed; }
    int Read(BYTE*, int) override { return -1; }

private:
    EPortFailure m_failure;
    std::string m_strAddress;
};

// The tool tip's reason for a network port names the address it tried.
TEST_F(Ports, UnreachedServerNamesTheReasonAndTheAddress) {
    const struct {
        EPortFailure failure;
        const char* pszAddress;
        const char* pszText;
    } cases[] = {
        {EPortFailure::kRefused, "10.0.0.7:4001", "соединение отклонено (10.0.0.7:4001)"},
        {EPortFailure::kUnknownHost, "station9.local:4001", "неизвестный узел (station9.local:4001)"},
        {EPortFailure::kUnreachable, "[fd00::7]:2217", "узел недоступен ([fd00::7]:2217)"},
        {EPortFailure::kTimedOut, "10.0.0.8:4001", "соединение не установилось за 5 с (10.0.0.8:4001)"},
    };
    m_dlg.m_mapPortDevices["COM1"] = "net:station:4001";
    for (const auto& c : cases) {
        m_dlg.m_link.SetPortFactory(
            [&c] { return std::make_unique<CUnreachedServer>(c.failure, c.pszAddress); });
        m_dlg.OnCom1();
        EXPECT_EQ(m_dlg.m_portFailure, c.failure);
        EXPECT_EQ(m_dlg.m_strPortFailureAddress, c.pszAddress);
        EXPECT_EQ(m_dlg.PortFailureText(), c.pszText);
    }
    m_dlg.m_link.SetPortFactory([] { return nullptr; });
    m_dlg.OnCom1();
    EXPECT_EQ(m_dlg.m_strPortFailureAddress, "");
    EXPECT_EQ(m_dlg.PortFailureText(), "не открывается");
}

#ifndef _WIN32 // pseudo-terminals
TEST_F(Ports, SelectionRecordsWhyThePortFailed) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    const std::string strFile = (m_dir / "plain.txt").string();
    WriteIni("");
    std::ofstream(strFile) << "not a port";
    m_dlg.m_mapPortDevices.clear();
    m_dlg.m_mapPortDevices["COM1"] = pty.m_strSlavePath;
    m_dlg.m_mapPortDevices["COM3"] = strFile;
    m_dlg.m_mapPortDevices["COM4"] = "/nonexistent/zelkor-COM4";
    WriteIni("com2=   \r\n");

    const struct {
        Handler pfn;
        EPortFailure failure;
        std::string strDevice;
    } cases[] = {
        {&CZelkorDlg::OnCom4, EPortFailure::kNotFound, "/nonexistent/zelkor-COM4"},
        {&CZelkorDlg::OnCom2, EPortFailure::kNotFound, "   "}, // the key's raw value; no /dev/ttyS1
        {&CZelkorDlg::OnCom3, EPortFailure::kNotSerial, strFile},
        {&CZelkorDlg::OnCom1, EPortFailure::kNone, ""},
    };
    for (const auto& c : cases) {
        (m_dlg.*c.pfn)();
        EXPECT_EQ(m_dlg.m_portFailure, c.failure) << c.strDevice;
        EXPECT_EQ(m_dlg.m_strPortFailureDevice, c.strDevice);
        EXPECT_EQ(m_dlg.m_bPortOpen, c.failure == EPortFailure::kNone ? 1 : 0);
    }
    EXPECT_EQ(m_dlg.m_strPortFailurePort, "COM1");
    m_dlg.StopLink();
}

TEST_F(Ports, AssignPortDeviceWritesTheKeyAndSelectsThePort) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    const struct {
        const char* pszBefore;
        std::string strAfter;
    } cases[] = {
        {"ptype=012\r\nhex_pass=/a.hex", "ptype=012\r\nhex_pass=/a.hex\r\ncom2=" + pty.m_strSlavePath},
        {"", "com2=" + pty.m_strSlavePath},
        {"ptype=012\r\n", "ptype=012\r\ncom2=" + pty.m_strSlavePath},
        {"COM2 = /dev/old\r\nptype=012", "COM2 =" + pty.m_strSlavePath + "\r\nptype=012"},
    };
    for (const auto& c : cases) {
        WriteIni(c.pszBefore);
        m_dlg.m_mapPortDevices["COM2"] = "/nonexistent/zelkor-COM2";
        m_host.m_checks.clear();
        m_dlg.m_nChipIndex = 0xFFFF; // nothing of the last round is saved back
        m_host.m_texts[IDC_HEX_EDIT] = "";
        // A line break in the path would start an entry of its own: it is dropped.
        m_dlg.AssignPortDevice(2, pty.m_strSlavePath + "\r\n");
        EXPECT_EQ(ReadIni(), c.strAfter) << c.pszBefore;
        // The key now names the port's device, ahead of the host's own mapping.
        EXPECT_EQ(m_dlg.m_mapPortDevices.count("COM2"), 0u);
        EXPECT_EQ(m_dlg.m_bPortOpen, 1);
        EXPECT_EQ(m_dlg.m_portFailure, EPortFailure::kNone);
        EXPECT_EQ(m_host.m_strTitle.substr(m_host.m_strTitle.size() - 8), " -- COM2");
        for (int nId : {IDC_COM1, IDC_COM2, IDC_COM3, IDC_COM4})
            EXPECT_EQ(m_host.m_checks[nId], nId == IDC_COM2) << nId;
    }
    m_dlg.StopLink();
}
#endif

TEST_F(Ports, VddHandlersFollowSelection) {
    m_host.m_comboSel[IDC_VDD_COMBO] = 2;
    m_dlg.OnVddSelChange();
    EXPECT_EQ(m_dlg.m_nVddIndex, 2);

    m_host.m_comboSel[IDC_VDD_COMBO] = 0;
    m_dlg.OnVddEditChange();
    EXPECT_EQ(m_dlg.m_nVddIndex, 0);
    EXPECT_TRUE(m_host.m_dropDown[IDC_VDD_COMBO]);

    m_host.m_comboSel[IDC_VDD_COMBO] = 1;
    m_dlg.OnVddCloseUp();
    EXPECT_EQ(m_dlg.m_nVddIndex, 1);
    EXPECT_EQ(m_host.m_comboSel[IDC_VDD_COMBO], 1);

    m_host.m_comboSel[IDC_VDD_COMBO] = -1;
    m_dlg.OnVddCloseUp();
    EXPECT_EQ(m_dlg.m_nVddIndex, -1);
    EXPECT_EQ(m_host.m_comboSel[IDC_VDD_COMBO], -1);
}

} // namespace
