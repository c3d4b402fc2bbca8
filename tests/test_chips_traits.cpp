// The family traits: each family's row, and the host's HEX address map and the simulator's memory
// layout, both built on those rows, naming the same cells for every chip of the catalogue.
#include "chips/Catalogue.h"
#include "chips/FamilyTraits.h"
#include "hex/HexAddressMap.h"
#include "sim/SimChip.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct ExpectedTraits {
    DWORD nFamily;
    ECommandSet nCommandSet;
    const char* pszLabel;
    DWORD nHexId, nHexCfg, nHexEeprom; // 0: none (12-bit ID words: after program memory)
    WORD wWordMask;
    EEraseSet nEraseSet;
    bool bStatusRegister;
};

// clang-format off
const ExpectedTraits kExpected[] = {
    {1, ECommandSet::kPic12Bit,     "PAR",   0,        0x1FFE,   0,        0x0FFF, EEraseSet::kNone,      false},
    {2, ECommandSet::kPic12Bit,     "SER1",  0,        0x1FFE,   0,        0x0FFF, EEraseSet::kNone,      false},
    {3, ECommandSet::kPic14Bit,     "SER2",  0x4000,   0x400E,   0,        0x3FFF, EEraseSet::kNone,      false},
    {4, ECommandSet::kPic14Bit,     "FLASH", 0x4000,   0x400E,   0x4200,   0x3FFF, EEraseSet::kRowCodes,  false},
    {5, ECommandSet::kPic18,        "NONE",  0x200000, 0x300000, 0xF00000, 0xFFFF, EEraseSet::kPic18Bulk, false},
    {6, ECommandSet::kPic18,        "NONE",  0x200000, 0x300000, 0,        0xFFFF, EEraseSet::kNone,      false},
    {7, ECommandSet::kSerialEeprom, "NONE",  0,        0,        0,        0xFFFF, EEraseSet::kNone,      false},
    {8, ECommandSet::kSerialEeprom, "NONE",  0,        0,        0,        0xFFFF, EEraseSet::kNone,      false},
    {9, ECommandSet::kSerialEeprom, "NONE",  0,        0,        0,        0xFFFF, EEraseSet::kNone,      true},
};
// clang-format on

} // namespace

TEST(FamilyTraits, EachFamilyHasItsRow) {
    for (const ExpectedTraits& e : kExpected) {
        const CFamilyTraits& t = FamilyTraits(e.nFamily);
        SCOPED_TRACE(e.nFamily);
        EXPECT_EQ(t.nFamily, e.nFamily);
        EXPECT_EQ(t.nCommandSet, e.nCommandSet);
        EXPECT_STREQ(t.pszLabel, e.pszLabel);
        EXPECT_EQ(t.bPic, e.nCommandSet != ECommandSet::kSerialEeprom);
        EXPECT_EQ(t.bIdAfterProgram, e.nCommandSet == ECommandSet::kPic12Bit);
        EXPECT_EQ(t.nHexId, e.nHexId);
        EXPECT_EQ(t.nHexCfg, e.nHexCfg);
        EXPECT_EQ(t.nHexEeprom, e.nHexEeprom);
        EXPECT_EQ(t.bDataEeprom, e.nHexEeprom != 0);
        EXPECT_EQ(t.wWordMask, e.wWordMask);
        EXPECT_EQ(t.nEraseSet, e.nEraseSet);
        EXPECT_EQ(t.bStatusRegister, e.bStatusRegister);
    }
    // Codes outside 1..9: no family, no regions.
    for (DWORD n : {0u, 10u, 0xFFFFFFFFu}) {
        EXPECT_EQ(FamilyTraits(n).nCommandSet, ECommandSet::kNone) << n;
        EXPECT_FALSE(FamilyTraits(n).bPic) << n;
        EXPECT_STREQ(FamilyTraits(n).pszLabel, "NONE") << n;
    }
}

// Every cell the simulated chip has lies where the host's map puts a memory of the chip, and every
// even address around the regions' edges that the host counts as the chip's is a cell of it.
TEST(FamilyTraits, HostMapAndSimulatorAgreeForEveryChip) {
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& row = ChipRow(i);
        SCOPED_TRACE(std::to_string(i) + " " + row.pszName);
        CSimChip chip;
        chip.Insert(row, i);
        const CFamilyTraits& t = row.Traits();
        auto InChip = [&](DWORD nAddr) {
            return IsHexAddressInChip(row.nAlgorithm, row.nProgSize, row.nIdCount, row.nCfgCount,
                                      row.nDataSize, nAddr);
        };
        for (CSimChip::Region r : {CSimChip::kProg, CSimChip::kId, CSimChip::kCfg, CSimChip::kData})
            for (uint32_t n = 0; n < chip.Count(r); ++n) {
                const uint32_t nAddr = chip.HexAddrOf({r, n});
                ASSERT_TRUE(InChip(nAddr)) << "region " << r << " cell " << n;
                ASSERT_EQ(chip.Locate(nAddr).region, r) << std::hex << nAddr;
            }
        const DWORD nIds = HexIdStart(t, row.nProgSize);
        std::set<DWORD> probes;
        for (DWORD nEdge : {2 * row.nProgSize, nIds, nIds + 2u * row.nIdCount, t.nHexCfg,
                            t.nHexCfg + 2u * row.nCfgCount, t.nHexEeprom, t.nHexEeprom + 2u * row.nDataSize})
            for (DWORD d : {0u, 2u, 4u, 16u})
                for (DWORD nAddr : {nEdge + d, nEdge - d})
                    probes.insert(nAddr & ~1u);
        for (DWORD nAddr : probes)
            EXPECT_EQ(InChip(nAddr), chip.Locate(nAddr).region != CSimChip::kNone) << std::hex << nAddr;
    }
}
