#include "cli/HexImage.h"

#include "chips/Family.h"
#include "hex/HexAddressMap.h"

#include <cstdio>
#include <vector>

namespace {

void PutRecord(std::string& strOut, BYTE byType, uint32_t nAddr, const std::vector<BYTE>& data) {
    char sz[16];
    BYTE bySum = static_cast<BYTE>(data.size() + (nAddr >> 8) + nAddr + byType);
    std::snprintf(sz, sizeof sz, ":%02X%04X%02X", static_cast<unsigned>(data.size()), nAddr & 0xFFFF, byType);
    strOut += sz;
    for (BYTE by : data) {
        std::snprintf(sz, sizeof sz, "%02X", by);
        strOut += sz;
        bySum = static_cast<BYTE>(bySum + by);
    }
    std::snprintf(sz, sizeof sz, "%02X\r\n", static_cast<BYTE>(0x100 - bySum));
    strOut += sz;
}

// The word an erased cell reads at nAddr, or -1 where blank lines are never left out.
long ErasedWord(DWORD nAlgorithm, DWORD nProgSize, uint32_t nAddr) {
    if (nAddr < 2 * nProgSize) {
        if (IsPic12Bit(nAlgorithm))
            return 0x0FFF;
        if (IsPic14Bit(nAlgorithm))
            return 0x3FFF;
        return 0xFFFF; // PIC18 words; serial EEPROM cells are told apart below
    }
    if ((nAlgorithm == kFamilyPic14Flash && nAddr >= kHexEeprom14Bit) ||
        (nAlgorithm == kFamilyPic18F && (nAddr >> 16) == kPic18UpperEeprom))
        return 0x00FF;
    return -1;
}

} // namespace

void CHexImage::PutByte(void* pContext, DWORD nHexAddr, BYTE by) {
    static_cast<CHexImage*>(pContext)->m_bytes[nHexAddr] = by;
}

std::string CHexImage::Format(DWORD nAlgorithm, DWORD nProgSize, bool bSkipBlank) const {
    std::string strOut;
    uint32_t nUpper = 0;
    auto it = m_bytes.begin();
    while (it != m_bytes.end()) {
        const uint32_t nStart = it->first;
        std::vector<BYTE> data;
        uint32_t nNext = nStart;
        while (it != m_bytes.end() && it->first == nNext && data.size() < 16 &&
               (nNext == nStart || nNext % 16)) {
            data.push_back(it->second);
            ++nNext;
            ++it;
        }
        if (bSkipBlank) {
            const long nErased = ErasedWord(nAlgorithm, nProgSize, nStart);
            bool bBlank = nErased >= 0 && data.size() % 2 == 0 && nStart % 2 == 0;
            for (size_t i = 0; bBlank && i < data.size(); i += 2) {
                const unsigned nWord = data[i] | (data[i + 1] << 8);
                // A byte-wide EEPROM cell reads 0xFF with its 0x00 high byte.
                bBlank = nWord == static_cast<unsigned>(nErased) ||
                         (IsSerialEeprom(nAlgorithm) && nWord == 0x00FF);
            }
            if (bBlank)
                continue;
        }
        if ((nStart >> 16) != nUpper) {
            nUpper = nStart >> 16;
            PutRecord(strOut, 0x04, 0, {static_cast<BYTE>(nUpper >> 8), static_cast<BYTE>(nUpper)});
        }
        PutRecord(strOut, 0x00, nStart, data);
    }
    PutRecord(strOut, 0x01, 0, {});
    return strOut;
}
