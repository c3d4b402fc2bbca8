// Where the memories of each family lie in a HEX file, and how far a record may reach.
// HEX addresses are byte addresses; a PIC word address is half of one.
#pragma once

#include "chips/FamilyTraits.h"
#include "platform/Types.h"

// The regions of each family (program memory from 0, the ID words, the configuration words, the
// data EEPROM) are its traits (chips/FamilyTraits.h). Serial EEPROMs keep cell n at 2n, one word
// per cell (the low byte for byte-organised chips).

// Whether a full HEX byte address (bits 16-23 from the extended address records) lies in one of the
// chip's memories: program memory, ID locations, configuration words, data EEPROM. nProgSize
// counts words (PICs) or cells (EEPROMs), nIdCount and nCfgCount words, nDataSize EEPROM bytes.
inline bool IsHexAddressInChip(DWORD nAlgorithm, DWORD nProgSize, DWORD nIdCount, DWORD nCfgCount,
                               DWORD nDataSize, DWORD nAddr) {
    auto Within = [nAddr](DWORD nStart, DWORD nBytes) { return nAddr >= nStart && nAddr - nStart < nBytes; };
    const CFamilyTraits& traits = FamilyTraits(nAlgorithm);
    if (traits.nCommandSet == ECommandSet::kNone) // no chip: nothing to compare with
        return true;
    if (nAddr < 2 * nProgSize)
        return true;
    if (!traits.bPic)
        return false;
    return Within(HexIdStart(traits, nProgSize), 2 * nIdCount) || Within(traits.nHexCfg, 2 * nCfgCount) ||
           (traits.bDataEeprom && Within(traits.nHexEeprom, 2 * nDataSize));
}

enum EHexLimit : int {
    kHexInside,       // the record is accepted
    kHexBeyondPic,    // rejected: beyond the memories of the chosen PIC
    kHexBeyondEeprom, // beyond the chosen EEPROM; the user may accept it
};

// The address-limit rule of the HEX check for a record of nCount bytes at nAddr. Only records
// that reach past program memory ((A + L) / 2 > P) are tested.
inline EHexLimit CheckHexRecordLimit(DWORD nAlgorithm, DWORD nProgSize, DWORD nCfgCount, DWORD nAddr,
                                     DWORD nCount) {
    if ((nAddr + nCount) / 2 <= nProgSize)
        return kHexInside;
    const DWORD nProgEnd = 2 * nProgSize;
    const CFamilyTraits& traits = FamilyTraits(nAlgorithm);
    switch (traits.nCommandSet) {
    case ECommandSet::kPic12Bit:
        return (nAddr > nProgEnd + 4 && nAddr != traits.nHexCfg) ? kHexBeyondPic : kHexInside;
    case ECommandSet::kPic14Bit: {
        // Between program memory and the ID words, or past the last configuration word (chips
        // with two, PIC16F737..777, keep the second one at 0x4010) and short of the data EEPROM.
        const bool bPastCfg =
            nAddr > traits.nHexCfg + 2 * nCfgCount - 2 && (!traits.bDataEeprom || nAddr < traits.nHexEeprom);
        return ((nAddr > nProgEnd && nAddr < traits.nHexId) || bPastCfg) ? kHexBeyondPic : kHexInside;
    }
    case ECommandSet::kSerialEeprom:
        return kHexBeyondEeprom;
    default: // PIC18 files have no limit; no chip chosen has none either
        return kHexInside;
    }
}
