#include "app/Operations.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"

namespace {
const char kChooseChipText[] = TR_NOOP("Укажите тип микроконтролера!");
}

void CZelkorDlg::SelectChip() {
    // Every field with a default is reset first, so nothing of the previous chip survives in it.
    m_nDataSize = 0;
    m_bByteCells = 0;
    m_bChipEraseOk = 0;
    m_byChipSub = 0;
    m_byChipCode = 0;
    m_byBusParam = 0;
    m_byBusCode = 0;
    m_nIdCount = 4;
    m_nCfgCount = 1;
    m_cmdBeginProg = kDefaultBeginProg;
    m_cmdEndProg = kDefaultEndProg;
    m_cmdProgAux = kDefaultProgAux;
    m_cmdErasePM = 0x09;
    m_cmdEraseDM = 0x0B;
    m_cmdEraseChip = 0x1F;
    m_bOldFirmwareOk = 0;

    if (m_nChipIndex == 0xFFFF) {
        ShowBox(Tr(kChooseChipText), kBoxOk);
        // Without a choice the profile is that of the first entry, PIC12C508A.
        m_nProgSize = 512;
        m_nAlgorithm = kFamilyPic12C5xx;
        m_byChipCode = 0x12;
        m_bOldFirmwareOk = 1;
        return;
    }
    // Any other index beyond the list keeps only the defaults above; family, size and PIC18
    // variant stay those of the previous chip.
    if (m_nChipIndex >= kChipCount)
        return;

    const CChipRow& row = ChipRow(m_nChipIndex);
    m_nAlgorithm = row.nAlgorithm;
    m_nProgSize = row.nProgSize;
    m_nDataSize = row.nDataSize;
    m_nCfgCount = row.nCfgCount;
    m_byChipSub = row.byChipSub;
    m_byChipCode = row.byChipCode;
    m_byBusParam = row.byBusParam;
    m_byBusCode = row.byBusCode;
    m_bByteCells = row.bByteCells;
    m_cmdBeginProg = row.cmdBeginProg;
    m_cmdEndProg = row.cmdEndProg;
    m_cmdProgAux = row.cmdProgAux;
    m_cmdErasePM = row.cmdErasePM;
    m_cmdEraseDM = row.cmdEraseDM;
    m_cmdEraseChip = row.cmdEraseChip;
    m_bOldFirmwareOk = row.bOldFirmwareOk;
    m_bChipEraseOk = row.bChipEraseOk;
    if (row.nPic18Variant >= 0)
        m_nPic18Variant = static_cast<DWORD>(row.nPic18Variant);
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
    for (const COperation& row : Operations())
        if (row.pfnAllows)
            m_pHost->EnableControl(row.nControlId, bChipChosen && row.pfnAllows(*this));
}
