#include "cli/HexImage.h"

#include "chips/FamilyTraits.h"
#include "hex/HexAddressMap.h"
#include "hex/HexRecord.h"

#include <cstdio>
#include <vector>

namespace {

// The word an erased cell reads at nAddr, or -1 where blank lines are never left out.
long ErasedWord(DWORD nAlgorithm, DWORD nProgSize, uint32_t nAddr) {
    const CFamilyTraits& traits = FamilyTraits(nAlgorithm);
    if (nAddr < 2 * nProgSize)
        return traits.bPic ? traits.wWordMask : 0xFFFF; // serial EEPROM cells are told apart below
    if (InDataEepromRegion(traits, nAddr))
        return 0x00FF;
    return -1;
}

} // namespace

std::string CHexImage::Format(DWORD nAlgorithm, DWORD nProgSize, bool bSkipBlank) const {
    if (!bSkipBlank)
        return FormatHexImage(m_bytes);
    return FormatHexImage(m_bytes, [&](uint32_t nStart, const std::vector<BYTE>& data) {
        const long nErased = ErasedWord(nAlgorithm, nProgSize, nStart);
        bool bBlank = nErased >= 0 && data.size() % 2 == 0 && nStart % 2 == 0;
        for (size_t i = 0; bBlank && i < data.size(); i += 2) {
            const unsigned nWord = data[i] | (data[i + 1] << 8);
            // A byte-wide EEPROM cell reads 0xFF with its 0x00 high byte.
            bBlank = nWord == static_cast<unsigned>(nErased) ||
                     (FamilyTraits(nAlgorithm).nCommandSet == ECommandSet::kSerialEeprom && nWord == 0x00FF);
        }
        return !bBlank;
    });
}
