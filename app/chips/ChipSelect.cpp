#include "app/Operations.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"

namespace {
const char kChooseChipText[] = TR_NOOP("Укажите тип микроконтролера!");
}

void CZelkorDlg::SelectChip() {
    // The profile is rewritten whole, so nothing of the previous chip survives in a field that has
    // a default. Family, program size and PIC18 variant have none: an index beyond the list keeps
    // them, and only PIC18 rows set the variant.
    const CChipRow previous = m_chip;

    if (m_nChipIndex == 0xFFFF) {
        ShowBox(Tr(kChooseChipText), kBoxOk);
        // Without a choice the profile is that of the first entry, PIC12C508A.
        m_chip = ChipRow(0);
        m_chip.pszName = "";
        m_chip.nPic18Variant = previous.nPic18Variant;
        return;
    }
    m_chip = ChipRow(m_nChipIndex);
    if (m_nChipIndex >= kChipCount) {
        m_chip.nAlgorithm = previous.nAlgorithm;
        m_chip.nProgSize = previous.nProgSize;
    }
    if (m_chip.nPic18Variant < 0)
        m_chip.nPic18Variant = previous.nPic18Variant;
}

void CZelkorDlg::OnChipSelChange() {
    // No selection (-1) becomes 0xFFFF.
    m_nChipIndex = static_cast<WORD>(m_pHost->GetComboSel(IDC_CHIP_COMBO));
}

void CZelkorDlg::OnChipEditChange() {
    m_nChipIndex = static_cast<WORD>(m_pHost->GetComboSel(IDC_CHIP_COMBO));
    m_pHost->ShowComboDropDown(IDC_CHIP_COMBO, true);
}

void CZelkorDlg::OnChipCloseUp() {
    ChooseChip(static_cast<WORD>(m_pHost->GetComboSel(IDC_CHIP_COMBO)));
}

void CZelkorDlg::ChooseChip(WORD nIndex) {
    m_nChipIndex = nIndex;
    // Selecting the item again puts its text back into the edit field; none stays none.
    m_pHost->SetComboSel(IDC_CHIP_COMBO, m_nChipIndex == 0xFFFF ? -1 : m_nChipIndex);
    SelectChip();
    // The buttons of the operations that not every chip has follow the chip.
    EnableChipOperations(true);
}

void CZelkorDlg::EnableChipOperations(bool bChipChosen) {
    for (const COperation& row : WindowOperations())
        if (row.pfnAllows)
            m_pHost->EnableControl(row.nControlId, bChipChosen && row.pfnAllows(*this));
}
