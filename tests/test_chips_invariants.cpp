// The catalogue walked for facts that must hold between its columns and the PIC18 configuration
// tables, whatever a later edit of one row changes.
#include "chips/Catalogue.h"
#include "chips/Pic18Config.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

bool IsPic18(DWORD nFamily) {
    return nFamily == 5 || nFamily == 6;
}
bool IsSerialEeprom(DWORD nFamily) {
    return nFamily >= 7 && nFamily <= 9;
}

TEST(ChipInvariants, EveryRowAgreesWithItsFamily) {
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& row = ChipRow(i);
        SCOPED_TRACE(std::to_string(i) + " " + row.pszName);
        ASSERT_GE(row.nAlgorithm, 1u);
        ASSERT_LE(row.nAlgorithm, 9u);
        EXPECT_EQ(FindChipByName(row.pszName), i) << "names must be unique";
        // Data EEPROM only where the address map has one: the 14-bit flash PICs and the PIC18F.
        if (row.nAlgorithm != 4 && row.nAlgorithm != 5) {
            EXPECT_EQ(row.nDataSize, 0u);
        }
        // Byte cells only for serial EEPROMs (Microwire parts may be x16).
        if (!IsSerialEeprom(row.nAlgorithm)) {
            EXPECT_EQ(row.bByteCells, 0u);
        }
        if (row.nAlgorithm == 7 || row.nAlgorithm == 9) {
            EXPECT_EQ(row.bByteCells, 1u);
        }
        switch (row.nAlgorithm) {
        case 1:
        case 2:
            EXPECT_EQ(row.nCfgCount, 1u);
            EXPECT_LE(row.nProgSize, 2048u);
            break;
        case 3:
        case 4:
            EXPECT_TRUE(row.nCfgCount == 1 || row.nCfgCount == 2);
            EXPECT_LE(row.nProgSize, 8192u);
            break;
        case 5:
            EXPECT_EQ(row.nCfgCount, kPic18CfgWords);
            break;
        case 6:
            EXPECT_EQ(row.nCfgCount, 4u);
            break;
        default:
            EXPECT_EQ(row.nCfgCount, 1u);
        }
        // Only the HCS entries have no memory to read.
        if (row.nProgSize == 0) {
            EXPECT_EQ(std::string(row.pszName).substr(0, 3), "HCS");
        }
    }
}

TEST(ChipInvariants, EveryPic18HasItsFactoryRowAndMasks) {
    std::set<int> used;
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& row = ChipRow(i);
        SCOPED_TRACE(std::to_string(i) + " " + row.pszName);
        if (!IsPic18(row.nAlgorithm)) {
            EXPECT_EQ(row.nPic18Variant, -1);
            continue;
        }
        int nCount = 0;
        const BYTE* pFactory = Pic18FactoryConfig(row.nPic18Variant, &nCount);
        ASSERT_NE(pFactory, nullptr);
        // One factory byte for each byte of the configuration words the chip has.
        EXPECT_EQ(nCount, 2 * row.nCfgCount);
        EXPECT_EQ(row.nPic18Variant < kPic18CVariants, row.nAlgorithm == 6);
        used.insert(row.nPic18Variant);
    }
    EXPECT_EQ(used.size(), static_cast<size_t>(kPic18VariantCount)) << "every variant belongs to a chip";
    EXPECT_EQ(Pic18FactoryConfig(kPic18VariantCount, nullptr), nullptr);
    EXPECT_EQ(Pic18FactoryConfig(-1, nullptr), nullptr);
    EXPECT_EQ(Pic18ConfigMask(kPic18CfgWords), 0xFFFF);
}

} // namespace
