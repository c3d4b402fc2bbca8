// Chip selection: the profile defaults, no chip, indexes beyond the list, the combo handlers and the
// erase buttons.
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

namespace {

const char kChooseChip[] = "Укажите тип микроконтролера!";

struct ChipSelect : testing::Test {
    CScriptedHost host;
    CZelkorDlg dlg{&host};

    // The user picks an item (-1 = none) and the list closes.
    void CloseUpOn(int nItem) {
        host.m_comboSel[IDC_CHIP_COMBO] = nItem;
        dlg.OnChipCloseUp();
    }
    bool Enabled(int nId) { return host.IsControlEnabled(nId); }
};

} // namespace

TEST_F(ChipSelect, NoChipShowsTheMessageAndTakesTheFirstEntry) {
    dlg.m_nChipIndex = 97; // PIC16F877A: a chip sub byte, flags and codes of its own
    dlg.SelectChip();
    dlg.m_nChipIndex = 0xFFFF;
    dlg.SelectChip();
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].strText, kChooseChip);
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
    EXPECT_EQ(dlg.m_nChipIndex, 0xFFFF);
    EXPECT_EQ(dlg.m_chip.nAlgorithm, 2u);
    EXPECT_EQ(dlg.m_chip.nProgSize, 512u);
    EXPECT_EQ(dlg.m_chip.byChipCode, 0x12);
    EXPECT_EQ(dlg.m_chip.bOldFirmwareOk, 1u);
    EXPECT_EQ(dlg.m_chip.byChipSub, 0);
    EXPECT_EQ(dlg.m_chip.nDataSize, 0);
    EXPECT_EQ(dlg.m_chip.cmdEndProg, 0x0E);
    EXPECT_EQ(dlg.m_chip.cmdErasePM, 0x09);
}

TEST_F(ChipSelect, IndexBeyondTheListKeepsOnlyTheDefaults) {
    dlg.m_nChipIndex = 122; // PIC18F6720, variant 12
    dlg.SelectChip();
    for (WORD nIndex : {WORD(170), WORD(495), WORD(0xFFFE)}) {
        dlg.m_nChipIndex = 85; // PIC16F818: codes that differ from every default
        dlg.SelectChip();
        dlg.m_nChipIndex = nIndex;
        dlg.SelectChip();
        SCOPED_TRACE(nIndex);
        EXPECT_EQ(dlg.m_nChipIndex, nIndex);
        // Family and size stay those of the previous chip ...
        EXPECT_EQ(dlg.m_chip.nAlgorithm, 4u);
        EXPECT_EQ(dlg.m_chip.nProgSize, 1024u);
        EXPECT_EQ(dlg.m_chip.nPic18Variant, 12);
        // ... every field with a default is reset.
        EXPECT_EQ(dlg.m_chip.nDataSize, 0);
        EXPECT_EQ(dlg.m_chip.byChipCode, 0);
        EXPECT_EQ(dlg.m_chip.cmdBeginProg, 0x08);
        EXPECT_EQ(dlg.m_chip.cmdEndProg, 0x0E);
        EXPECT_EQ(dlg.m_chip.cmdProgAux, 0x01);
        EXPECT_EQ(dlg.m_chip.cmdErasePM, 0x09);
        EXPECT_EQ(dlg.m_chip.cmdEraseDM, 0x0B);
        EXPECT_EQ(dlg.m_chip.cmdEraseChip, 0x1F);
    }
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(ChipSelect, NextChipClearsWhatThePreviousOneSet) {
    CloseUpOn(97); // PIC16F877A
    EXPECT_EQ(dlg.m_chip.byChipSub, 0xC0);
    CloseUpOn(144); // SPI 64x8
    EXPECT_EQ(dlg.m_chip.byChipSub, 0x00);
    EXPECT_EQ(dlg.m_chip.nDataSize, 0);
    EXPECT_EQ(dlg.m_chip.cmdEndProg, 0x0E);
    EXPECT_EQ(dlg.m_chip.cmdProgAux, 0x01);
    EXPECT_EQ(dlg.m_chip.cmdErasePM, 0x09);
    EXPECT_EQ(dlg.m_chip.cmdEraseDM, 0x0B);
    EXPECT_EQ(dlg.m_chip.cmdEraseChip, 0x1F);
    EXPECT_EQ(dlg.m_chip.byBusParam, 0x35);
    EXPECT_EQ(dlg.m_chip.bByteCells, 1u);
}

TEST_F(ChipSelect, SelChangeAndEditChangeOnlyStoreTheIndex) {
    host.m_comboSel[IDC_CHIP_COMBO] = 84;
    dlg.OnChipSelChange();
    EXPECT_EQ(dlg.m_nChipIndex, 84);
    EXPECT_EQ(dlg.m_chip.nAlgorithm, 0u); // the profile follows only at close-up or an operation
    EXPECT_FALSE(host.m_dropDown[IDC_CHIP_COMBO]);

    host.m_comboSel[IDC_CHIP_COMBO] = -1;
    dlg.OnChipEditChange();
    EXPECT_EQ(dlg.m_nChipIndex, 0xFFFF);
    EXPECT_TRUE(host.m_dropDown[IDC_CHIP_COMBO]);
    EXPECT_TRUE(host.m_boxes.empty());
    EXPECT_TRUE(host.m_enabled.empty()); // no erase button touched
}

TEST_F(ChipSelect, CloseUpWithoutAChoiceWarnsOnceAndDisablesErasing) {
    CloseUpOn(84); // all three erase buttons on first
    CloseUpOn(-1);
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kChooseChip});
    EXPECT_EQ(dlg.m_nChipIndex, 0xFFFF);
    EXPECT_EQ(host.m_comboSel[IDC_CHIP_COMBO], -1);
    EXPECT_FALSE(Enabled(IDC_ERSPM));
    EXPECT_FALSE(Enabled(IDC_ERSDM));
    EXPECT_FALSE(Enabled(IDC_ERSCFG));
}

TEST_F(ChipSelect, CloseUpSelectsTheItemAgainAndFillsTheProfile) {
    CloseUpOn(84); // PIC16F84A
    EXPECT_EQ(dlg.m_nChipIndex, 84);
    EXPECT_EQ(host.m_comboSel[IDC_CHIP_COMBO], 84);
    EXPECT_EQ(dlg.m_chip.nAlgorithm, 4u);
    EXPECT_EQ(dlg.m_chip.nProgSize, 1024u);
    EXPECT_EQ(dlg.m_chip.nDataSize, 64);
    EXPECT_EQ(dlg.m_chip.cmdErasePM, 0x89);
    EXPECT_EQ(dlg.m_chip.cmdEraseDM, 0x8B);
    EXPECT_EQ(dlg.m_chip.cmdEraseChip, 0x00);
    EXPECT_EQ(dlg.m_chip.cmdBeginProg, 0x08);
    EXPECT_EQ(dlg.m_chip.cmdEndProg, 0x00);
    EXPECT_EQ(dlg.m_chip.cmdProgAux, 0x64);
}

// Erase buttons per chip, each chosen after a chip that enables all three.
TEST_F(ChipSelect, EraseButtonsFollowTheFamily) {
    const struct {
        int nIndex;
        bool bPM, bDM, bCfg;
    } cases[] = {
        {84, true, true, true},     // PIC16F84A, family 4
        {9, true, true, true},      // PIC12F629, family 4
        {106, true, true, true},    // PIC18F242, family 5
        {72, false, false, true},   // PIC16F72, whole-chip erase
        {74, false, false, true},   // PIC16F74
        {76, false, false, true},   // PIC16F77
        {78, false, false, false},  // PIC16F747: same erase codes, no whole-chip erase
        {0, false, false, false},   // PIC12C508A, family 2
        {16, false, false, false},  // PIC16C54C, family 1
        {48, false, false, false},  // PIC16C73B, family 3
        {100, false, false, false}, // PIC18C242, family 6
        {141, false, false, false}, // I2C 32Kx8, family 7
        {160, false, true, false},  // MKW 256x8, family 8
        {161, false, true, false},  // MKW 256x16
        {168, false, true, false},  // HCS370**
        {155, false, false, false}, // SPI 128Kx8, family 9
    };
    for (const auto& c : cases) {
        CloseUpOn(84);
        CloseUpOn(c.nIndex);
        SCOPED_TRACE(ChipRow(c.nIndex).pszName);
        EXPECT_EQ(Enabled(IDC_ERSPM), c.bPM);
        EXPECT_EQ(Enabled(IDC_ERSDM), c.bDM);
        EXPECT_EQ(Enabled(IDC_ERSCFG), c.bCfg);
    }
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(ChipSelect, MicrowireAndHcsProfiles) {
    CloseUpOn(160); // MKW 256x8
    EXPECT_EQ(dlg.m_chip.bByteCells, 1u);
    CloseUpOn(161); // MKW 256x16
    EXPECT_EQ(dlg.m_chip.bByteCells, 0u);
    for (int nIndex : {167, 168, 169}) {
        CloseUpOn(nIndex);
        EXPECT_EQ(dlg.m_chip.nAlgorithm, 8u);
        EXPECT_EQ(dlg.m_chip.nProgSize, 0u);
        EXPECT_EQ(dlg.m_chip.byChipCode, 0);
        EXPECT_EQ(dlg.m_chip.byBusParam, 0);
        EXPECT_EQ(dlg.m_chip.byBusCode, 0);
    }
}

// The set-up exchange sends m_chip.nProgSize >> 15 as its size byte outside the PIC18 families.
TEST(ChipCatalogueSizes, SetupSizeByte) {
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& r = ChipRow(i);
        if (r.nAlgorithm == 5 || r.nAlgorithm == 6)
            continue;
        const std::string strName = r.pszName;
        DWORD nExpected = 0;
        if (strName == "I2C 128Kx8" || strName == "SPI 128Kx8")
            nExpected = 4;
        else if (strName == "I2C 64Kx8" || strName == "SPI 64Kx8")
            nExpected = 2;
        else if (strName == "I2C 32Kx8" || strName == "SPI 32Kx8")
            nExpected = 1;
        EXPECT_EQ(r.nProgSize >> 15, nExpected) << strName;
    }
}
