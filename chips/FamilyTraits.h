// What each chip family is, as data: the command set the programmer speaks for it, where its
// memories lie in a HEX file, what an erased word holds, which erase commands it has and how the
// read report lays it out. The operations ask these traits instead of testing family codes.
#pragma once

#include "chips/Family.h"
#include "platform/Types.h"

// How the programmer addresses the family's memories.
enum class ECommandSet : BYTE {
    kNone,         // no family (no chip chosen yet)
    kPic12Bit,     // 12-bit PICs: the ID words follow program memory, one configuration word
    kPic14Bit,     // 14-bit PICs: ID words, configuration words and data EEPROM above 0x2000
    kPic18,        // PIC18: the upper address byte (type-04 records) selects the memory
    kSerialEeprom, // serial EEPROMs and the HCS entries: one memory, cells from 0
};

// Which erase commands the family's chips take.
enum class EEraseSet : BYTE {
    kNone,      // none of its own (the Microwire erase-all and the chip erase of a row aside)
    kRowCodes,  // the program-memory, data-memory and chip erase codes of the catalogue row
    kPic18Bulk, // the PIC18F bulk erases: boot block and panels, data memory, whole chip
};

// The memories of a HEX file are named by byte address; a PIC word address is half of one.
// 12-bit PICs: program memory from 0, four ID words from twice the program size, the configuration
// word at word 0xFFF.
constexpr WORD kHexCfg12Bit = 0x1FFE;
// 14-bit PICs: ID words from word 0x2000, configuration from word 0x2007, data-EEPROM byte n in
// the low half of word 0x2100 + n.
constexpr WORD kHexId14Bit = 0x4000;
constexpr WORD kHexCfg14Bit = 0x400E;
constexpr WORD kHexEeprom14Bit = 0x4200;
// PIC18: the upper address byte of the ID words, the configuration words and the data EEPROM (cell
// n at offset 2n of its segment); below kPic18UpperId program memory.
constexpr BYTE kPic18UpperId = 0x20;
constexpr BYTE kPic18UpperCfg = 0x30;
constexpr BYTE kPic18UpperEeprom = 0xF0;

// The ID and configuration words that PIC12/14/16 reads carry after program memory, whatever the
// profile says (bIdCfgAfterProgram); the ID words also span this many words in their HEX region.
constexpr DWORD kStreamIdWords = 4;
constexpr DWORD kStreamCfgWords = 1;

enum class EEepromChunkAddress : BYTE { kFromRegionStart, kCellIndex };

// Which words the programming pass sends in 16-byte blocks.
enum class EBlockRule : BYTE {
    kNone,          // every record goes as chunks of its own
    kChipCodeBit,   // program memory and ID words, when the row's chip code has the block bit
    kProgramMemory, // program memory, always, as whole 16-byte groups
};

struct CFamilyTraits {
    DWORD nFamily = 0;
    ECommandSet nCommandSet = ECommandSet::kNone;
    // The family's word in the catalogue listing, and its name in the console's chip list.
    const char* pszLabel = "NONE";
    const char* pszName = "unknown";
    // A PIC: ID words and configuration words besides program memory.
    bool bPic = false;
    // PIC12/14/16: the read stream and the report carry four ID words and one configuration word
    // right after program memory (kStreamIdWords, kStreamCfgWords).
    bool bIdCfgAfterProgram = false;
    // The programmer tells whether the chip is seated; the set-up asks the user when it is not.
    bool bSeatCheck = false;
    // A data EEPROM beside program memory (its size is the row's nDataSize).
    bool bDataEeprom = false;
    // The SPI STATUS register: read after the memory, checked blank, listed in the report, written
    // after programming.
    bool bStatusRegister = false;
    // HEX byte addresses of the ID words (bIdAfterProgram: twice the program size instead), the
    // first configuration word and data-EEPROM byte 0; 0 where the family has no such region.
    bool bIdAfterProgram = false;
    DWORD nHexId = 0;
    DWORD nHexCfg = 0;
    DWORD nHexEeprom = 0;
    // Word width: the bits of a program, ID or configuration word; an erased word reads as all of
    // them, and a configuration word the file leaves out is programmed so. Serial EEPROM cells are
    // 16 bits or, byte-organised, 8 (the row's bByteCells).
    WORD wWordMask = 0xFFFF;
    // The high byte of a blank ID word where it is checked (-1: not checked, only the low byte).
    int nBlankIdHigh = -1;
    // Programming is verified at Vddmin and Vddmax and ends with the configuration step (otherwise
    // one pass at +5V).
    bool bVddLimitPasses = false;
    // The final text of a load names both Vdd passes even when the file loaded clean.
    bool bVddLimitResult = false;
    EEraseSet nEraseSet = EEraseSet::kNone;
    // The data-memory erase button serves the chips' erase-all (Microwire).
    bool bEraseAllAsData = false;
    // How a chunk of data-EEPROM words names its address: bytes from the region's start (14-bit),
    // or the cell index, half the offset in its segment (PIC18F).
    EEepromChunkAddress nEepromChunkAddress = EEepromChunkAddress::kFromRegionStart;
    EBlockRule nBlockRule = EBlockRule::kNone;
    // HEX byte address just past the configuration area (words 0x2007 to 0x200F of the 14-bit
    // PICs): its words wait for the configuration step and end a block. 0: no such area.
    DWORD nHexCfgAreaEnd = 0;
    // The configuration bytes are compared through the mask of their implemented bits (PIC18F).
    bool bCfgMask = false;
    // Cells reach past HEX address 0xFFFF: the type-04 byte is part of the cell's address.
    bool bUpperCellAddress = false;
    // I2C addressing: the small parts take their data word by word, the 512- to 2048-byte parts
    // carry the 256-byte block in the device address (CChipRow::WordByWord, I2CBlocks).
    bool bI2C = false;
    // The high byte of the family's "return with literal" instruction (RETLW k), which carries one
    // byte of a serial number in program memory; -1: none.
    int nRetlwHigh = -1;
};

// The traits of a family code; any code outside 1..9 gives those of no family.
const CFamilyTraits& FamilyTraits(DWORD nFamily);

// The segment (address bits 16-23) of a PIC18 region's HEX address.
constexpr BYTE HexSegment(DWORD nHexAddr) {
    return static_cast<BYTE>(nHexAddr >> 16);
}

// Whether a full HEX byte address (the extended address bits included) lies at or above the start
// of the data EEPROM: in its segment for a PIC18.
constexpr bool InDataEepromRegion(const CFamilyTraits& traits, DWORD nAddr) {
    if (!traits.bDataEeprom)
        return false;
    if (traits.nCommandSet == ECommandSet::kPic18)
        return (nAddr >> 16) == HexSegment(traits.nHexEeprom);
    return nAddr >= traits.nHexEeprom;
}

// Whether a HEX word, at 16-bit address nAddr in segment byUpper, lies in the data EEPROM.
constexpr bool InDataEeprom(const CFamilyTraits& traits, DWORD nAddr, BYTE byUpper) {
    if (!traits.bDataEeprom)
        return false;
    if (traits.nCommandSet == ECommandSet::kPic18)
        return byUpper == HexSegment(traits.nHexEeprom);
    return nAddr >= traits.nHexEeprom;
}

// Whether a HEX byte address lies in the configuration area (nHexCfgAreaEnd).
constexpr bool InCfgArea(const CFamilyTraits& traits, DWORD nAddr) {
    return traits.nHexCfgAreaEnd != 0 && nAddr >= traits.nHexCfg && nAddr < traits.nHexCfgAreaEnd;
}

// The HEX byte address of the chip's ID words (nProgSize in words).
constexpr DWORD HexIdStart(const CFamilyTraits& traits, DWORD nProgSize) {
    return traits.bIdAfterProgram ? 2 * nProgSize : traits.nHexId;
}
