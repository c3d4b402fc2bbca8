// The chip's memories as an Intel HEX image, built from the bytes of a read.
#pragma once

#include "hex/HexRecord.h"

#include <string>

class CHexImage {
public:
    // One byte of the read at its HEX byte address.
    void PutByte(DWORD nHexAddr, BYTE by) { m_bytes.Set(nHexAddr, by); }

    // The image: 16-byte records that never cross a 16-byte line, a type-04 record before each
    // 64 KiB segment other than the first, an end-of-file record, CR LF line ends. With
    // bSkipBlank, program memory and data EEPROM lines whose every word reads erased for the
    // family are left out (ID and configuration words always stay).
    std::string Format(DWORD nAlgorithm, DWORD nProgSize, bool bSkipBlank) const;

    CHexBytes m_bytes;
};
