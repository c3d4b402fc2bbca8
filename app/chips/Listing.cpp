#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"

#include <string>

namespace {

// Family label of a listing line, in a field of eight after three blanks; it ends with the "0x"
// that introduces the size.
std::string ListingLabel(DWORD nAlgorithm) {
    std::string strLabel = std::string("   ") + FamilyLabel(nAlgorithm);
    strLabel.resize(11, ' ');
    return strLabel + "0x";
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
