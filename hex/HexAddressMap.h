// Where the memories of each family lie in a HEX file, and how far a record may reach.
// HEX addresses are byte addresses; a PIC word address is half of one.
#pragma once

#include "chips/Family.h"
#include "platform/Types.h"

// Families 1, 2 (12-bit PICs): program memory 0 .. 2P-1, four ID words from 2P, the
// configuration word at word 0xFFF.
constexpr WORD kHexCfg12Bit = 0x1FFE;

// Families 3, 4 (14-bit PICs): ID words 0x2000-0x2003, configuration from word 0x2007 (a second
// word at 0x2008), family-4 data EEPROM byte n in the low half of word 0x2100 + n.
constexpr WORD kHexId14Bit = 0x4000;
constexpr WORD kHexCfg14Bit = 0x400E;
constexpr WORD kHexEeprom14Bit = 0x4200;

// Families 5, 6 (PIC18): address bits 16-23 (the type-04 records) select the memory. Below
// kPic18UpperId program memory; family 5 data EEPROM cell n at offset 2n of its segment.
constexpr BYTE kPic18UpperId = 0x20;
constexpr BYTE kPic18UpperCfg = 0x30;
constexpr BYTE kPic18UpperEeprom = 0xF0;

// Families 7, 8, 9 (serial EEPROMs): cell n at 2n, one word per cell (the low byte for
// byte-organised chips).

// Whether a full HEX byte address (bits 16-23 from the extended address records) lies in one of the
// chip's memories: program memory, ID locations, configuration words, data EEPROM. nProgSize
// counts words (PICs) or cells (EEPROMs), nIdCount and nCfgCount words, nDataSize EEPROM bytes.
constexpr bool IsHexAddressInChip(DWORD nAlgorithm, DWORD nProgSize, DWORD nIdCount, DWORD nCfgCount,
                                  DWORD nDataSize, DWORD nAddr) {
    auto Within = [nAddr](DWORD nStart, DWORD nBytes) { return nAddr >= nStart && nAddr - nStart < nBytes; };
    const DWORD nProgEnd = 2 * nProgSize;
    switch (nAlgorithm) {
    case kFamilyPic16C5x:
    case kFamilyPic12C5xx:
        return nAddr < nProgEnd || Within(nProgEnd, 2 * nIdCount) || Within(kHexCfg12Bit, 2);
    case kFamilyPic14Bit:
    case kFamilyPic14Flash:
        return nAddr < nProgEnd || Within(kHexId14Bit, 2 * nIdCount) || Within(kHexCfg14Bit, 2 * nCfgCount) ||
               (nAlgorithm == kFamilyPic14Flash && Within(kHexEeprom14Bit, 2 * nDataSize));
    case kFamilyPic18F:
    case kFamilyPic18C:
        return nAddr < nProgEnd || Within(DWORD{kPic18UpperId} << 16, 2 * nIdCount) ||
               Within(DWORD{kPic18UpperCfg} << 16, 2 * nCfgCount) ||
               (nAlgorithm == kFamilyPic18F && Within(DWORD{kPic18UpperEeprom} << 16, 2 * nDataSize));
    case kFamilyI2C:
    case kFamilyMicrowire:
    case kFamilySpi:
        return nAddr < nProgEnd;
    default: // no chip: nothing to compare with
        return true;
    }
}

enum EHexLimit : int {
    kHexInside,       // the record is accepted
    kHexBeyondPic,    // rejected: beyond the memories of the chosen PIC
    kHexBeyondEeprom, // beyond the chosen EEPROM; the user may accept it
};

// The address-limit rule of the HEX check for a record of nCount bytes at nAddr. Only records
// that reach past program memory ((A + L) / 2 > P) are tested.
constexpr EHexLimit CheckHexRecordLimit(DWORD nAlgorithm, DWORD nProgSize, DWORD nCfgCount, DWORD nAddr,
                                        DWORD nCount) {
    if ((nAddr + nCount) / 2 <= nProgSize)
        return kHexInside;
    const DWORD nProgEnd = 2 * nProgSize;
    switch (nAlgorithm) {
    case kFamilyPic16C5x:
    case kFamilyPic12C5xx:
        return (nAddr > nProgEnd + 4 && nAddr != kHexCfg12Bit) ? kHexBeyondPic : kHexInside;
    case kFamilyPic14Bit:
        // Chips with two configuration words (PIC16F737..777) keep the second one at 0x4010.
        return ((nAddr > nProgEnd && nAddr < kHexId14Bit) || nAddr > 2 * nCfgCount + 0x400C) ? kHexBeyondPic
                                                                                             : kHexInside;
    case kFamilyPic14Flash:
        return ((nAddr > nProgEnd && nAddr < kHexId14Bit) ||
                (nAddr > 2 * nCfgCount + 0x400C && nAddr < kHexEeprom14Bit))
                   ? kHexBeyondPic
                   : kHexInside;
    case kFamilyI2C:
    case kFamilyMicrowire:
    case kFamilySpi:
        return kHexBeyondEeprom;
    default: // PIC18 files have no limit; no chip chosen has none either
        return kHexInside;
    }
}
