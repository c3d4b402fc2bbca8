// The chip catalogue: one constant row per chip index, in the order of the chip combo's list.
#pragma once

#include "chips/Family.h"
#include "chips/FamilyTraits.h"
#include "platform/Types.h"

constexpr int kChipCount = 170;

// A catalogue row. The defaults are those of an index outside the catalogue (no family, no memory,
// one configuration word, the firmware's default command codes); a row states what differs.
struct CChipRow {
    const char* pszName = ""; // combo item text, exactly
    DWORD nAlgorithm = 0;     // family code 1..9
    DWORD nProgSize = 0;      // program-memory cells
    WORD nDataSize = 0;       // data-EEPROM bytes
    WORD nCfgCount = 1;       // configuration words
    BYTE byChipSub = 0x00;
    BYTE byChipCode = 0x00;
    BYTE byBusParam = 0x00;
    BYTE byBusCode = 0x00;
    DWORD bByteCells = 0;
    BYTE cmdBeginProg = 0x08;
    BYTE cmdEndProg = 0x0E;
    BYTE cmdProgAux = 0x01;
    BYTE cmdErasePM = 0x09;
    BYTE cmdEraseDM = 0x0B;
    BYTE cmdEraseChip = 0x1F;
    DWORD bOldFirmwareOk = 0;
    DWORD bChipEraseOk = 0;
    int nPic18Variant = -1; // 0..21 for PIC18 parts; -1 for every other chip
    WORD nIdCount = 4;      // ID locations, 4 for every chip

    // The traits of the row's family.
    const CFamilyTraits& Traits() const { return FamilyTraits(nAlgorithm); }
    // The small I2C EEPROMs (64 and 128 bytes) are programmed and verified word by word.
    bool WordByWord() const { return Traits().bI2C && (nProgSize == 64 || nProgSize == 128); }
    // The I2C EEPROMs of 512 to 2048 bytes carry the 256-byte block in the device address.
    bool I2CBlocks() const { return Traits().bI2C && nProgSize > 256 && nProgSize <= 2048; }
};

// The row of a chip index 0..169; any other index gives an empty row (name "", family 0, no memory,
// the default command codes).
const CChipRow& ChipRow(int nIndex);

// "PAR", "SER1", "SER2", "FLASH" for families 1 to 4, "NONE" for every other.
const char* FamilyLabel(DWORD nAlgorithm);

// Index of the chip whose name matches (case-insensitive, trailing blanks ignored), or -1.
int FindChipByName(const char* pszName);
