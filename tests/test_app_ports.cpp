#include "support/AppFixture.h"

namespace {

const char kTitleNoPort[] = "Программатор  Зелкор";

using Ports = CAppDirTest;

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
    WriteIni("ptype=001\r\ncom2=/dev/ttyUSB0\r\ncom3=");
    m_dlg.m_mapPortDevices.clear();
    m_dlg.m_mapPortDevices["COM1"] = "/dev/pts/77";
    // The host's map comes first, then the settings key, then the system default. Only resolved
    // here: nothing is opened.
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM1"), "/dev/pts/77");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM2"), "/dev/ttyUSB0");
#ifdef _WIN32
    // The system's own ports, in the form that reaches any port number.
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM4"), "\\\\.\\COM4");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM12"), "\\\\.\\COM12");
#else
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM3"), "/dev/ttyS2");
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM4"), "/dev/ttyS3");
#endif
    EXPECT_EQ(m_dlg.ResolvePortDevice("/dev/ttyACM0"), "/dev/ttyACM0");
    m_dlg.m_mapPortDevices["COM2"] = "/dev/pts/78";
    EXPECT_EQ(m_dlg.ResolvePortDevice("COM2"), "/dev/pts/78");
}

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
