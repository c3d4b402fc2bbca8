// Builds Intel HEX text for tests: records with their checksums, CR LF line ends.
#pragma once

#include "platform/Types.h"

#include <cstdio>
#include <string>
#include <vector>

// One record: count, address, type, data, checksum.
inline std::string HexRecord(unsigned nAddr, const std::vector<BYTE>& data, unsigned nType = 0) {
    unsigned nSum = static_cast<unsigned>(data.size()) + ((nAddr >> 8) & 0xFF) + (nAddr & 0xFF) + nType;
    char sz[16];
    std::snprintf(sz, sizeof sz, ":%02X%04X%02X", static_cast<unsigned>(data.size()), nAddr & 0xFFFF, nType);
    std::string strLine = sz;
    for (BYTE by : data) {
        std::snprintf(sz, sizeof sz, "%02X", by);
        strLine += sz;
        nSum += by;
    }
    std::snprintf(sz, sizeof sz, "%02X\r\n", (0x100 - (nSum & 0xFF)) & 0xFF);
    return strLine + sz;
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
