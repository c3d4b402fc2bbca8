/*
 * Holds the constant traits of each chip family and hands them out by family code. Four base rows
 * carry what related families share; With copies a base, stamps the family code and lets a lambda
 * set what differs. The table is built at compile time and never changes, so callers can keep the
 * references that FamilyTraits returns.
 */
#include "chips/FamilyTraits.h"

namespace {

// Widened before the shift, giving a full HEX address: 0x30 becomes 0x300000, from which
// HexSegment gets 0x30 back.
constexpr DWORD Pic18Segment(BYTE byUpper) {
    return DWORD{byUpper} << 16;
}

// No family: what an index beyond the list leaves before any chip was chosen. The comparisons
// these rows replace counted it with the lowest families where they asked "up to".
constexpr CFamilyTraits kNoFamily = {
    .nFamily = 0, .wWordMask = 0x0FFF, .bVddLimitPasses = true, .bVddLimitResult = true};

// nHexId stays 0 because HexIdStart computes the address from the program size: 512 words put the
// ID words at 0x400.
constexpr CFamilyTraits k12Bit = {.nCommandSet = ECommandSet::kPic12Bit,
                                  .bPic = true,
                                  .bIdCfgAfterProgram = true,
                                  .bSeatCheck = true,
                                  .bIdAfterProgram = true,
                                  .nHexCfg = kHexCfg12Bit,
                                  .wWordMask = 0x0FFF,
                                  .nBlankIdHigh = 0x0F,
                                  .bVddLimitPasses = true,
                                  .bVddLimitResult = true};

// The area end is exclusive: 0x4020 is twice word 0x2010, so word 0x200F is the last inside.
// nBlankIdHigh keeps its -1, so only the low byte of a blank ID word is checked.
constexpr CFamilyTraits k14Bit = {.nCommandSet = ECommandSet::kPic14Bit,
                                  .bPic = true,
                                  .bIdCfgAfterProgram = true,
                                  .bSeatCheck = true,
                                  .nHexId = kHexId14Bit,
                                  .nHexCfg = kHexCfg14Bit,
                                  .wWordMask = 0x3FFF,
                                  .bVddLimitPasses = true,
                                  .bVddLimitResult = true,
                                  .nHexCfgAreaEnd = 0x4020};

// The word mask keeps its default of 0xFFFF, all 16 bits.
constexpr CFamilyTraits kPic18 = {.nCommandSet = ECommandSet::kPic18,
                                  .bPic = true,
                                  .nHexId = Pic18Segment(kPic18UpperId),
                                  .nHexCfg = Pic18Segment(kPic18UpperCfg),
                                  .nBlankIdHigh = 0xFF,
                                  .bVddLimitPasses = true};

constexpr CFamilyTraits kEeprom = {.nCommandSet = ECommandSet::kSerialEeprom};

// The base row is taken by value, so one family's changes can't reach another built from the same
// base.
template <typename F> constexpr CFamilyTraits With(CFamilyTraits traits, DWORD nFamily, F change) {
    traits.nFamily = nFamily;
    change(traits);
    return traits;
}

// One row per family code, 1 to 9.
constexpr CFamilyTraits kFamilies[] = {
    With(k12Bit, kFamilyPic16C5x,
         [](CFamilyTraits& t) {
             t.pszLabel = "PAR";
             t.pszName = "PIC 12-bit (16C5x)";
             // RETLW k is 0x800 + k in 12-bit code, so byte 0x5A is stored as 0x085A; the 14-bit
             // families use 0x34, giving 0x345A.
             t.nRetlwHigh = 0x08;
         }),
    With(k12Bit, kFamilyPic12C5xx,
         [](CFamilyTraits& t) {
             t.pszLabel = "SER1";
             t.pszName = "PIC 12-bit (12C5xx)";
             t.nRetlwHigh = 0x08;
         }),
    With(k14Bit, kFamilyPic14Bit,
         [](CFamilyTraits& t) {
             t.pszLabel = "SER2";
             t.pszName = "PIC 14-bit";
             t.nRetlwHigh = 0x34;
         }),
    With(k14Bit, kFamilyPic14Flash,
         [](CFamilyTraits& t) {
             t.pszLabel = "FLASH";
             t.pszName = "PIC 14-bit flash";
             t.nRetlwHigh = 0x34;
             // Must go with nHexEeprom: while this flag is false, InDataEeprom and
             // InDataEepromRegion answer false whatever the address.
             t.bDataEeprom = true;
             t.nHexEeprom = kHexEeprom14Bit;
             t.nBlockRule = EBlockRule::kChipCodeBit;
             t.nEraseSet = EEraseSet::kRowCodes;
         }),
    With(kPic18, kFamilyPic18F,
         [](CFamilyTraits& t) {
             t.pszName = "PIC18F";
             t.nRetlwHigh = 0x0C;
             t.bDataEeprom = true;
             t.nHexEeprom = Pic18Segment(kPic18UpperEeprom);
             // A cell takes two HEX bytes, so offset 0x20 in the segment names cell 0x10.
             t.nEepromChunkAddress = EEepromChunkAddress::kCellIndex;
             t.nBlockRule = EBlockRule::kProgramMemory;
             t.bCfgMask = true;
             t.nEraseSet = EEraseSet::kPic18Bulk;
         }),
    With(kPic18, kFamilyPic18C,
         [](CFamilyTraits& t) {
             t.pszName = "PIC18C";
             t.nRetlwHigh = 0x0C;
         }),
    With(kEeprom, kFamilyI2C,
         [](CFamilyTraits& t) {
             t.pszName = "I2C EEPROM";
             t.bI2C = true;
         }),
    With(kEeprom, kFamilyMicrowire,
         [](CFamilyTraits& t) {
             t.pszName = "Microwire EEPROM";
             // Set although bDataEeprom stays false: the button serves the erase-all here, not a
             // second memory.
             t.bEraseAllAsData = true;
         }),
    With(kEeprom, kFamilySpi,
         [](CFamilyTraits& t) {
             t.pszName = "SPI EEPROM";
             t.bStatusRegister = true;
             t.bUpperCellAddress = true;
         }),
};

} // namespace

const CFamilyTraits& FamilyTraits(DWORD nFamily) {
    // The code is the index plus one, so the rows must stay in code order: code 9 reads
    // kFamilies[8]. The range check keeps 0 and codes above 9 out of the array.
    if (nFamily >= kFamilyPic16C5x && nFamily <= kFamilySpi)
        return kFamilies[nFamily - kFamilyPic16C5x];
    return kNoFamily;
}
