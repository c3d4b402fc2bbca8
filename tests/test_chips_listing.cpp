// The hidden catalogue listing button.
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

namespace {

// Clicks OnAjstList on a dialog built over a scripted host. A click shows one catalogue entry in
// the status line, selects it in the combo and leaves m_nChipIndex one past it, ready for the next
// click. The host must be declared before the dialog, which is constructed with a pointer to it.
struct ChipListing : testing::Test {
    CScriptedHost host;
    CZelkorDlg dlg{&host};
};

} // namespace

TEST_F(ChipListing, LinesShowIndexNameFamilyAndSize) {
    const struct {
        WORD nIndex;
        const char* pszLine;
    } cases[] = {
        {0, "0  PIC12C508A   SER1    0x200"},      {16, "16  PIC16C54C   PAR     0x200"},
        {33, "33  PIC16C63A    SER2    0x1000"},   {83, "83  PIC16F84   FLASH   0x400"},
        {120, "120  PIC18F6520   NONE    0x4000"}, {143, "143  I2C 128Kx8   NONE    0x20000"},
        {167, "167  HCS365**   NONE    0x0"},
    };
    for (const auto& c : cases) {
        dlg.m_nChipIndex = c.nIndex;
        dlg.OnAjstList();
        EXPECT_EQ(host.m_strStatus, c.pszLine);
        EXPECT_EQ(dlg.m_strLastStatus, c.pszLine);
        EXPECT_EQ(host.m_comboSel[IDC_CHIP_COMBO], c.nIndex);
        EXPECT_EQ(dlg.m_nChipIndex, c.nIndex + 1);
    }
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(ChipListing, TwoClicksListTheNextEntryAndLeaveItsProfile) {
    host.m_comboSel[IDC_CHIP_COMBO] = 83; // PIC16F84
    dlg.OnChipCloseUp();
    dlg.OnAjstList();
    dlg.OnAjstList();
    EXPECT_EQ(host.m_statusTexts,
              (std::vector<std::string>{"83  PIC16F84   FLASH   0x400", "84  PIC16F84A   FLASH   0x400"}));
    EXPECT_EQ(host.m_comboSel[IDC_CHIP_COMBO], 84);
    // The index has moved on to 85 while the profile is still that of entry 84, the last one
    // shown, so the two differ after a click.
    EXPECT_EQ(dlg.m_nChipIndex, 85);
    EXPECT_EQ(dlg.m_chip.cmdErasePM, 0x89); // PIC16F84A's, not PIC16F84's 0xC9
}

TEST_F(ChipListing, WalkStartsOverAfterTheLastEntry) {
    // The click on the last entry leaves 170, one past the end; the return to 0 happens on the
    // next click.
    dlg.m_nChipIndex = 169;
    dlg.OnAjstList();
    EXPECT_EQ(host.m_strStatus, "169  HCS473**   NONE    0x0");
    EXPECT_EQ(dlg.m_nChipIndex, 170);
    dlg.OnAjstList();
    EXPECT_EQ(host.m_strStatus, "0  PIC12C508A   SER1    0x200");
    EXPECT_EQ(host.m_comboSel[IDC_CHIP_COMBO], 0);
    EXPECT_EQ(dlg.m_nChipIndex, 1);
}

TEST_F(ChipListing, NoChipOnlyWarns) {
    dlg.OnAjstList();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Укажите тип микроконтролера!"});
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
    EXPECT_TRUE(host.m_statusTexts.empty());
    // The no-chip index must not be advanced, and family 0 shows that no profile was loaded.
    EXPECT_EQ(dlg.m_nChipIndex, 0xFFFF);
    EXPECT_EQ(dlg.m_chip.nAlgorithm, 0u);
}
