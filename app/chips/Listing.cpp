#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"

#include <string>

namespace {

// Family label of a listing line; it ends with the "0x" that introduces the size.
const char* ListingLabel(DWORD nAlgorithm) {
    switch (nAlgorithm) {
    case kFamilyPic16C5x:
        return "   PAR     0x";
    case kFamilyPic12C5xx:
        return "   SER1    0x";
    case kFamilyPic14Bit:
        return "   SER2    0x";
    case kFamilyPic14Flash:
        return "   FLASH   0x";
    default:
        return "   NONE    0x";
    }
}

} // namespace

void CZelkorDlg::OnAjstList() {
    if (m_nChipIndex == 0xFFFF) {
        ShowBox(Tr("Укажите тип микроконтролера!"), kBoxOk);
        return;
    }
    // The walk starts over after the last entry.
    if (m_nChipIndex >= kChipCount)
        m_nChipIndex = 0;

    std::string strItem = ChipRow(m_nChipIndex).pszName;
    SelectChip();
    strItem += ListingLabel(m_chip.nAlgorithm);

    const std::string strLine =
        std::to_string(m_nChipIndex) + "  " + strItem + FormatHex(static_cast<int>(m_chip.nProgSize));
    ShowStatus(strLine);
    m_strLastStatus = strLine;

    m_pHost->SetComboSel(IDC_CHIP_COMBO, m_nChipIndex);
    ++m_nChipIndex;
}
