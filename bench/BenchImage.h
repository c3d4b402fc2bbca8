// Test images for the benchmark programs: a full image of a chip's main memory.
#pragma once

#include "chips/Catalogue.h"

#include <cstdio>
#include <string>

inline std::string HexLine(unsigned nAddr, const BYTE* pData, unsigned nCount, unsigned nType) {
    char sz[8];
    unsigned nSum = nCount + (nAddr >> 8) + (nAddr & 0xFF) + nType;
    std::string strLine;
    std::snprintf(sz, sizeof sz, ":%02X", nCount);
    strLine += sz;
    std::snprintf(sz, sizeof sz, "%04X", nAddr & 0xFFFF);
    strLine += sz;
    std::snprintf(sz, sizeof sz, "%02X", nType);
    strLine += sz;
    for (unsigned i = 0; i < nCount; ++i) {
        std::snprintf(sz, sizeof sz, "%02X", pData[i]);
        strLine += sz;
        nSum += pData[i];
    }
    std::snprintf(sz, sizeof sz, "%02X\r\n", (0x100 - (nSum & 0xFF)) & 0xFF);
    return strLine + sz;
}

// A full image of the chip's main memory in 16-byte records, one word per cell for the EEPROMs.
inline std::string FullImage(const CChipRow& row) {
    const unsigned nBytes = row.nProgSize * 2;
    std::string strText;
    unsigned nUpper = 0;
    for (unsigned nAddr = 0; nAddr < nBytes; nAddr += 16) {
        if ((nAddr >> 16) != nUpper || nAddr == 0) {
            nUpper = nAddr >> 16;
            const BYTE abyUpper[2] = {0, static_cast<BYTE>(nUpper)};
            strText += HexLine(0, abyUpper, 2, 4);
        }
        BYTE abyData[16];
        for (unsigned i = 0; i < 16; i += 2) {
            const unsigned nCell = (nAddr + i) / 2;
            abyData[i] = static_cast<BYTE>(nCell * 7 + 3);
            // Byte cells carry their value in the low byte; PIC words stay within 16 bits.
            abyData[i + 1] = row.bByteCells ? 0 : static_cast<BYTE>(nCell >> 8);
        }
        strText += HexLine(nAddr & 0xFFFF, abyData, 16, 0);
    }
    return strText + ":00000001FF\r\n";
}
