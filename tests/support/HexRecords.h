// Builds Intel HEX text for tests: records with their checksums, CR LF line ends.
#pragma once

#include "hex/HexRecord.h"
#include "platform/Types.h"

#include <cstdio>
#include <string>
#include <vector>

// One record: count, address, type, data, checksum.
inline std::string HexRecord(unsigned nAddr, const std::vector<BYTE>& data, unsigned nType = 0) {
    return FormatHexRecord(static_cast<BYTE>(nType), nAddr, data);
}

// Extended linear address record for address bits 16-23.
inline std::string HexUpper(BYTE byUpper) {
    return HexRecord(0, {0x00, byUpper}, 4);
}

inline std::string HexEnd() {
    return ":00000001FF\r\n";
}

// nCount bytes nFirst, nFirst + 1, ...
inline std::vector<BYTE> HexBytes(int nCount, int nFirst = 0) {
    std::vector<BYTE> bytes;
    for (int i = 0; i < nCount; ++i)
        bytes.push_back(static_cast<BYTE>(nFirst + i));
    return bytes;
}
