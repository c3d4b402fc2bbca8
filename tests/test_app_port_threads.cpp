// Port selection with ports that open: pseudo-terminals stand in for COM1..COM4.
#include "support/AppFixture.h"
#include "support/ParamNames.h"
#include "support/PtyPair.h"

namespace {

// Compared with the whole window title, so the run of blanks counts; the tests append the port
// name.
const char kTitlePrefix[] = "Программатор  Зелкор.     Работа через порт -- ";

// Records the raw index of every chip-combo selection before the combo clamps it.
class CRecordingHost : public CScriptedHost {
public:
    // Selections in other combos, such as Vdd, pass through unrecorded, so m_chipSels holds chip
    // indexes alone.
    void SetComboSel(int nId, int nIndex) override {
        if (nId == IDC_CHIP_COMBO)
            m_chipSels.push_back(nIndex);
        CScriptedHost::SetComboSel(nId, nIndex);
    }
    std::vector<int> m_chipSels;
};

// COM1 and COM2 lead to separate pseudo-terminals, so a test can tell which port a byte left
// through.
class PortOpen : public CAppDirTest {
protected:
    void SetUp() override {
        CAppDirTest::SetUp();
        ASSERT_TRUE(m_pty1.IsOpen());
        ASSERT_TRUE(m_pty2.IsOpen());
        m_dlg.m_mapPortDevices["COM1"] = m_pty1.m_strSlavePath;
        m_dlg.m_mapPortDevices["COM2"] = m_pty2.m_strSlavePath;
    }
    void TearDown() override {
        // The link threads must end while the pseudo-terminals still exist: they are members of
        // this class and are destroyed before the base's dialog. Some tests arrive here with the
        // link already stopped.
        m_dlg.StopLink();
        CAppDirTest::TearDown();
    }

    CPtyPair m_pty1, m_pty2;
};

TEST_F(PortOpen, SelectionEnablesControlsAndRestoresSettings) {
    WriteIni("ptype=012\r\nhex_pass=/my dir/saved.hex");
    // Starts from index 2 in both the dialog and the combo, so that the return to 1 (+5V) can be
    // seen.
    m_dlg.m_nVddIndex = 2;
    m_host.m_comboSel[IDC_VDD_COMBO] = 2;
    m_dlg.OnCom2();

    EXPECT_EQ(m_host.m_strTitle, std::string(kTitlePrefix) + "COM2");
    EXPECT_EQ(m_dlg.m_bPortOpen, 1);
    EXPECT_NE(m_dlg.m_pWriterThread, nullptr);
    EXPECT_NE(m_dlg.m_pReaderThread, nullptr);
    for (int nId : {IDC_VDD_COMBO, IDC_CHIP_COMBO, IDC_HEX_EDIT})
        EXPECT_TRUE(m_host.IsControlEnabled(nId)) << nId;
    EXPECT_EQ(m_dlg.m_nVddIndex, 1);
    EXPECT_EQ(m_host.m_comboSel[IDC_VDD_COMBO], 1);
    // ptype=012 is read as decimal 12; taken as octal it would be 10.
    EXPECT_EQ(m_dlg.m_nChipIndex, 12);
    EXPECT_EQ(m_host.m_comboSel[IDC_CHIP_COMBO], 12);
    EXPECT_EQ(m_host.m_nFocus, IDC_CHIP_COMBO);
    EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "/my dir/saved.hex");

    // Bytes now go out through the port that was picked.
    m_dlg.m_link.m_txQueue.Put(0x5A);
    // The byte passes from the queue through the writer thread to the slave side and comes out at
    // COM2's master.
    EXPECT_EQ(m_pty2.ReadMaster(1), std::vector<BYTE>{0x5A});
}

struct PtypeCase {
    const char* pszValue;
    int nComboArg;   // what the combo is asked to select
    WORD nChipIndex; // the chip after the selection (none when beyond the list)
};

class PtypeDigits : public PortOpen, public ::testing::WithParamInterface<PtypeCase> {};

TEST_P(PtypeDigits, TurnIntoComboSelection) {
    // A dialog is bound to its host when it is built, so recording needs a second pair beside the
    // fixture's.
    CRecordingHost host;
    CZelkorDlg dlg(&host);
    dlg.m_szAppDir = m_dir.string();
    dlg.m_mapPortDevices["COM1"] = m_pty1.m_strSlavePath;
    WriteIni(std::string("hex_pass=x\r\nptype=") + GetParam().pszValue);
    dlg.OnCom1();
    ASSERT_EQ(dlg.m_bPortOpen, 1);
    ASSERT_FALSE(host.m_chipSels.empty());
    // The first entry is the index computed from the settings; later selections may follow it.
    EXPECT_EQ(host.m_chipSels.front(), GetParam().nComboArg);
    EXPECT_EQ(dlg.m_nChipIndex, GetParam().nChipIndex);
    // TearDown stops the fixture's dialog alone, so this one has to be stopped here.
    dlg.StopLink();
}

// Each character counts as its code minus '0', with no check that it is a digit. So "0a5" gives
// 0*100 + 49*10 + 5 = 495, which is beyond the list and leaves no chip, and "1:" gives 10 + 10 =
// 20. The sum is kept to 16 bits: 65541 - 65536 = 5.
INSTANTIATE_TEST_SUITE_P(Settings, PtypeDigits,
                         ::testing::Values(PtypeCase{"012", 12, 12}, PtypeCase{"169", 169, 169},
                                           PtypeCase{"0a5", 495, 0xFFFF}, PtypeCase{"a", 49, 49},
                                           PtypeCase{"1:", 20, 20}, PtypeCase{"65541", 5, 5},
                                           PtypeCase{"", 0, 0}),
                         [](const auto& p) { return ParamName(p.param.pszValue); });

// A missing ptype line differs from an empty one: here no chip is chosen (0xFFFF), while an empty
// value selects chip 0. The port opens and the path is restored all the same.
TEST_F(PortOpen, NoPtypeLeavesComboSelectionToChipHandler) {
    WriteIni("hex_pass=x");
    m_dlg.OnCom1();
    EXPECT_EQ(m_dlg.m_bPortOpen, 1);
    EXPECT_EQ(m_dlg.m_nChipIndex, 0xFFFF);
    EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "x");
}

TEST_F(PortOpen, ReselectingSamePortRestartsLinkAndRestores) {
    WriteIni("ptype=003\r\nhex_pass=/saved.hex");
    m_dlg.OnCom1();
    ASSERT_EQ(m_dlg.m_bPortOpen, 1);
    // The user empties the path and changes the level; an empty path is not saved.
    m_host.m_texts[IDC_HEX_EDIT] = "";
    m_host.m_comboSel[IDC_VDD_COMBO] = 0;
    // Setting the scripted combo doesn't tell the dialog, so the handler is called by hand.
    m_dlg.OnVddSelChange();
    m_dlg.OnCom1();
    EXPECT_EQ(m_dlg.m_bPortOpen, 1);
    EXPECT_NE(m_dlg.m_pWriterThread, nullptr);
    EXPECT_EQ(m_dlg.m_nVddIndex, 1);
    EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "/saved.hex");
    // Reselecting saves before it restores: chip 3 is written with three digits, and the earlier
    // path line survives the emptied edit.
    EXPECT_EQ(ReadIni(), "ptype=003\r\nhex_pass=/saved.hex");
    EXPECT_EQ(m_host.m_strTitle, std::string(kTitlePrefix) + "COM1");
}

TEST_F(PortOpen, SwitchingPortsMovesTheLink) {
    m_dlg.OnCom1();
    ASSERT_EQ(m_dlg.m_bPortOpen, 1);
    m_dlg.OnCom2();
    EXPECT_EQ(m_host.m_strTitle, std::string(kTitlePrefix) + "COM2");
    m_dlg.m_link.m_txQueue.Put(0xA5);
    EXPECT_EQ(m_pty2.ReadMaster(1), std::vector<BYTE>{0xA5});

    // A port that then fails to open leaves no link behind.
    m_dlg.OnCom3();
    // SetUp maps no pseudo-terminal to COM3. The working COM2 link has to be gone as well, not
    // just the new one missing.
    EXPECT_EQ(m_dlg.m_bPortOpen, 0);
    EXPECT_EQ(m_dlg.m_pWriterThread, nullptr);
    EXPECT_EQ(m_dlg.m_pReaderThread, nullptr);
    EXPECT_EQ(m_host.m_strTitle, "Программатор  Зелкор");
}

// No port is clicked here: OnInitDialog itself opens COM1 and restores the settings.
TEST_F(PortOpen, StartUpOnComOneRestoresChip) {
    WriteIni("ptype=005\r\nhex_pass=/h.hex");
    m_dlg.OnInitDialog();
    EXPECT_EQ(m_host.m_strTitle, std::string(kTitlePrefix) + "COM1");
    EXPECT_EQ(m_dlg.m_nChipIndex, 5);
    EXPECT_EQ(m_host.m_comboSel[IDC_CHIP_COMBO], 5);
    EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "/h.hex");
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(PortOpen, DestroySavesAndStopsThreads) {
    m_dlg.OnCom1();
    ASSERT_EQ(m_dlg.m_bPortOpen, 1);
    // The member is set without touching the combo, so the saved ptype=077 shows that the chip
    // comes from m_nChipIndex, while the path comes from the edit's text.
    m_dlg.m_nChipIndex = 77;
    m_host.m_texts[IDC_HEX_EDIT] = "/z.hex";
    m_dlg.OnDestroy();
    EXPECT_EQ(m_dlg.m_pWriterThread, nullptr);
    EXPECT_EQ(m_dlg.m_pReaderThread, nullptr);
    EXPECT_EQ(m_dlg.m_bPortOpen, 0);
    EXPECT_EQ(ReadIni(), "ptype=077\r\nhex_pass=/z.hex");
}

} // namespace
