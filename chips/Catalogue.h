// The chip catalogue: one constant row per chip index, in the order of the chip combo's list.
#pragma once

#include "platform/Types.h"

constexpr int kChipCount = 170;

struct CChipRow {
    const char* pszName; // combo item text, exactly
    DWORD nAlgorithm;    // family code 1..9
    DWORD nProgSize;     // program-memory cells
    WORD nDataSize;      // data-EEPROM bytes
    WORD nCfgCount;      // configuration words
    BYTE byChipSub;
    BYTE byChipCode;
    BYTE byBusParam;
    BYTE byBusCode;
    DWORD bByteCells;
    BYTE cmdBeginProg, cmdEndProg, cmdProgAux;
    BYTE cmdErasePM, cmdEraseDM, cmdEraseChip;
    DWORD bOldFirmwareOk;
    DWORD bChipEraseOk;
    int nPic18Variant; // -1 for chips that are not PIC18
};

// The row of a chip index 0..169; any other index gives an empty row (name "", family 0, no memory,
// the default command codes).
const CChipRow& ChipRow(int nIndex);

// "PAR", "SER1", "SER2", "FLASH" for families 1 to 4, "NONE" for every other.
const char* FamilyLabel(DWORD nAlgorithm);

// Index of the chip whose name matches (case-insensitive, trailing blanks ignored), or -1.
int FindChipByName(const char* pszName);
