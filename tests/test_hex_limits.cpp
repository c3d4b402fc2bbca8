// Address limits of the HEX check, per family.
#include "chips/Catalogue.h"
#include "hex/HexAddressMap.h"
#include "support/HexTest.h"

namespace {

// Checks the address rules twice: first as plain functions driven by tables, then through
// CheckHexFile to see what the dialog makes of an excess. CheckHexRecordLimit judges a whole
// record by start address and byte count, and IsHexAddressInChip judges one full byte address. In
// the dialog tests a PIC excess ends the check with a status message, while a serial EEPROM excess
// is put to the user in an OK/Cancel box. The last test takes its limits from the chip catalogue
// instead of setting them by hand.
const char kBeyondPic[] =
    "Адрес в HEX файле превышает максимальный для заданного МК. См. строку с адресом 0x";
// The tests append the record's address to these texts in hex without leading zeros, as in "810"
// or "200".
const char kBeyondEeprom[] =
    "Адрес в HEX файле превышает максимальный для заданного типа EEPROM. См. строку с адресом 0x";

// nAddr and nCount are in HEX file bytes, nProgSize in words or cells of two such bytes each: 1024
// words end at 0x0800.
struct LimitCase {
    DWORD nAlgorithm, nProgSize, nCfgCount;
    unsigned nAddr, nCount;
    EHexLimit eExpected;
};

// For the flash PIC the start decides at the end of program memory: 0x0800 passes, 0x0810 does
// not. For serial EEPROMs the end decides: 0x01F0 + 16 = 0x0200 just fits 256 cells, and 18 bytes
// do not. Each further configuration word moves the PIC limit by two bytes, so 0x4010 needs a
// count of 2.
const LimitCase kLimitCases[] = {
    // 14-bit flash PIC with 1024 words: program memory, ID, configuration, data EEPROM.
    {4, 1024, 1, 0x07F0, 16, kHexInside},
    {4, 1024, 1, 0x0800, 16, kHexInside}, // starts at 2P: only records beyond it are rejected
    {4, 1024, 1, 0x0810, 16, kHexBeyondPic},
    {4, 1024, 1, 0x3FF0, 16, kHexBeyondPic},
    {4, 1024, 1, 0x4000, 8, kHexInside},
    {4, 1024, 1, 0x400E, 2, kHexInside},
    {4, 1024, 1, 0x4010, 2, kHexBeyondPic},
    {4, 1024, 2, 0x4010, 2, kHexInside},
    {4, 1024, 2, 0x4012, 2, kHexBeyondPic},
    {4, 1024, 1, 0x4200, 12, kHexInside},
    {4, 1024, 1, 0xFFF0, 16, kHexInside}, // no upper limit for the data EEPROM
    // 14-bit PIC without data EEPROM, 2048 words.
    {3, 2048, 1, 0x0FF0, 16, kHexInside},
    {3, 2048, 1, 0x1010, 16, kHexBeyondPic},
    {3, 2048, 1, 0x4000, 8, kHexInside},
    {3, 2048, 1, 0x400E, 2, kHexInside},
    {3, 2048, 1, 0x4010, 2, kHexBeyondPic},
    {3, 4096, 2, 0x4010, 2, kHexInside}, // PIC16F737..777 keep their second word at 0x4010
    {3, 4096, 2, 0x400E, 4, kHexInside},
    {3, 4096, 2, 0x4012, 2, kHexBeyondPic},
    {3, 2048, 1, 0x4200, 2, kHexBeyondPic},
    // 12-bit PICs with 512 words: ID words after program memory, configuration at 0x1FFE.
    {1, 512, 1, 0x0400, 8, kHexInside},
    {1, 512, 1, 0x0404, 4, kHexInside},
    {1, 512, 1, 0x0406, 2, kHexBeyondPic},
    {1, 512, 1, 0x1FFE, 2, kHexInside},
    {2, 512, 1, 0x1FFC, 2, kHexBeyondPic},
    {2, 512, 1, 0x1FFE, 2, kHexInside},
    // PIC18: never.
    {5, 16384, 7, 0xFFF0, 16, kHexInside},
    {6, 8192, 7, 0x8000, 16, kHexInside},
    // Serial EEPROMs of 256 cells: HEX addresses run to 0x01FF.
    {7, 256, 1, 0x01F0, 16, kHexInside},
    {7, 256, 1, 0x01F0, 18, kHexBeyondEeprom},
    {7, 256, 1, 0x0200, 2, kHexBeyondEeprom},
    {8, 256, 1, 0x0200, 2, kHexBeyondEeprom},
    {9, 256, 1, 0x0200, 2, kHexBeyondEeprom},
    // No chip chosen.
    {0, 0, 1, 0x0200, 2, kHexInside},
};

TEST(HexLimits, RuleOfEachFamily) {
    for (const LimitCase& c : kLimitCases) {
        // The address is printed in hex to match the table; std::dec has to come back before the
        // count or it would be printed in hex too.
        SCOPED_TRACE(testing::Message()
                     << "family " << c.nAlgorithm << " P " << c.nProgSize << " C " << c.nCfgCount << " A 0x"
                     << std::hex << c.nAddr << " L " << std::dec << c.nCount);
        EXPECT_EQ(CheckHexRecordLimit(c.nAlgorithm, c.nProgSize, c.nCfgCount, c.nAddr, c.nCount),
                  c.eExpected);
    }
}

// This function is exact to the byte where the record rule is not: 0x0800 is outside a family 4
// chip of 1024 words, though a record starting there passes. Data EEPROM cells also take two
// addresses each, so 64 cells from 0x4200 end at 0x427F.
TEST(HexAddressMap, MemoriesOfEachFamily) {
    struct Case {
        DWORD nAlgorithm, nProgSize, nCfgCount, nDataSize;
        std::vector<DWORD> inside, outside; // full HEX byte addresses
    } const cases[] = {
        {1, 512, 1, 0, {0x0000, 0x03FF, 0x0400, 0x0407, 0x1FFE, 0x1FFF}, {0x0408, 0x1FFD, 0x2000, 0x10000}},
        {3, 2048, 2, 0, {0x0FFF, 0x4000, 0x4007, 0x400E, 0x4011}, {0x1000, 0x4008, 0x400D, 0x4012, 0x4200}},
        {4, 1024, 1, 64, {0x07FF, 0x4000, 0x400F, 0x4200, 0x427F}, {0x0800, 0x4010, 0x4280, 0x5000, 0x10000}},
        {5,
         16384,
         7,
         256,
         {0x7FFF, 0x200007, 0x300000, 0x30000D, 0xF00000, 0xF001FF},
         {0x8000, 0x200008, 0x30000E, 0xF00200, 0x400000}},
        {6, 8192, 4, 0, {0x3FFF, 0x200000, 0x300007}, {0x4000, 0x300008, 0xF00000}},
        {9, 64, 1, 0, {0x0000, 0x007F}, {0x0080, 0x10000}},
        {8, 0, 1, 0, {}, {0x0000}}, // HCS entries have no cells
    };
    for (const Case& c : cases) {
        for (DWORD nAddr : c.inside)
            EXPECT_TRUE(IsHexAddressInChip(c.nAlgorithm, c.nProgSize, 4, c.nCfgCount, c.nDataSize, nAddr))
                << "family " << c.nAlgorithm << " 0x" << std::hex << nAddr;
        for (DWORD nAddr : c.outside)
            EXPECT_FALSE(IsHexAddressInChip(c.nAlgorithm, c.nProgSize, 4, c.nCfgCount, c.nDataSize, nAddr))
                << "family " << c.nAlgorithm << " 0x" << std::hex << nAddr;
    }
}

class HexLimitCheck : public CHexTest {};

TEST_F(HexLimitCheck, PicRecordBeyondTheChipEndsTheCheck) {
    Choose("PIC16F84A");
    UseFixture("bad/pic-beyond.hex");
    EXPECT_FALSE(m_dlg.CheckHexFile());
    EXPECT_EQ(m_host.m_statusTexts, std::vector<std::string>{std::string(kBeyondPic) + "810"});
    EXPECT_EQ(m_dlg.m_strLastStatus, std::string(kBeyondPic) + "810");
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_NE(m_dlg.HexText().Data(), nullptr); // the caller releases the text
}

TEST_F(HexLimitCheck, EepromRecordBeyondTheChipIsTheUsersChoice) {
    const std::string strMessage = std::string(kBeyondEeprom) + "200";
    for (int nAnswer : {kAnswerOk, kAnswerCancel}) {
        SCOPED_TRACE(nAnswer);
        Choose("I2C 256x8");
        UseFixture("bad/eeprom-beyond.hex");
        m_host.m_boxes.clear();
        m_host.m_boxAnswers = {nAnswer};
        EXPECT_EQ(m_dlg.CheckHexFile(), nAnswer == kAnswerOk);
        ASSERT_EQ(m_host.m_boxes.size(), 1u);
        EXPECT_EQ(m_host.m_boxes[0].strText, strMessage);
        EXPECT_EQ(m_host.m_boxes[0].nType, kBoxOkCancel | kBoxDefButton2);
        EXPECT_EQ(m_dlg.m_strLastStatus, strMessage);
        if (nAnswer == kAnswerOk) {
            EXPECT_EQ(m_host.m_nProgressMax, 4);
        }
        m_dlg.ReleaseHexText();
    }
}

TEST_F(HexLimitCheck, TheDefaultButtonCancels) {
    Choose("SPI 256x8");
    UseFixture("bad/eeprom-beyond.hex");
    EXPECT_FALSE(m_dlg.CheckHexFile());
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].nAnswer, kAnswerCancel);
}

TEST_F(HexLimitCheck, GpasmFilesFitTheirChips) {
    // ID, configuration and data EEPROM of the fixtures lie where their chips expect them.
    struct Case {
        const char* pszChip;
        const char* pszFile;
    } const cases[] = {
        {"PIC16F84A", "pic16f84a.hex"}, {"PIC12C508A", "pic12c508a.hex"}, {"PIC18F452", "pic18f452.hex"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszChip);
        const int nIndex = FindChipByName(c.pszChip);
        ASSERT_GE(nIndex, 0);
        m_dlg.m_nChipIndex = static_cast<WORD>(nIndex);
        m_dlg.SelectChip();
        ASSERT_NE(m_dlg.m_chip.nAlgorithm, 0u);
        UseFixture(c.pszFile);
        EXPECT_TRUE(m_dlg.CheckHexFile()) << m_host.m_strStatus;
    }
    // The 16F84A's data EEPROM has no place in a chip without one.
    Choose("PIC16C61");
    UseFixture("pic16f84a.hex");
    EXPECT_FALSE(m_dlg.CheckHexFile());
    EXPECT_EQ(m_dlg.m_strLastStatus, std::string(kBeyondPic) + "4200");
}

} // namespace
