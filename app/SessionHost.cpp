/*
 * Keeps in memory what a window would hold in its widgets, and answers the boxes and small dialogs
 * from m_settings. Enabled states, combo selections and texts sit in maps by control id, and an id
 * nobody has set reads as enabled, unselected or empty.
 */
#include "app/SessionHost.h"

#include "app/ControlIds.h"
#include "app/Operations.h"
#include "chips/Catalogue.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"

// Only rows with a pfnAllows test start disabled; the other buttons need no entry, since an absent
// one counts as enabled.
CSessionHost::CSessionHost() {
    // As the window comes up without a chip: the buttons of the operations that not every chip
    // has are off until a chip is chosen.
    for (const COperation& row : WindowOperations())
        if (row.pfnAllows)
            m_enabled[row.nControlId] = false;
}

// The low four bits of nType select the button set. Anything other than OK and Cancel gets
// kAnswerOk without looking at the policy.
int CSessionHost::PolicyAnswer(unsigned nType) const {
    if ((nType & 0xF) != kBoxOkCancel)
        return kAnswerOk;
    switch (m_settings.answers) {
    case EAnswers::kYes:
        return kAnswerOk;
    case EAnswers::kNo:
        return kAnswerCancel;
    case EAnswers::kAsk:
        break;
    }
    return 0;
}

void CSessionHost::EnableControl(int nId, bool bEnable) {
    m_enabled[nId] = bEnable;
}

bool CSessionHost::IsControlEnabled(int nId) {
    auto it = m_enabled.find(nId);
    return it == m_enabled.end() || it->second;
}

int CSessionHost::GetComboSel(int nId) {
    auto it = m_comboSel.find(nId);
    return it == m_comboSel.end() ? -1 : it->second;
}

void CSessionHost::SetComboSel(int nId, int nIndex) {
    // Valid indexes run from 0 to nCount - 1, so for the Vdd list 2 is kept and 3 is stored as -1.
    // Any other id has a count of 0 and always ends up at -1.
    const int nCount = nId == IDC_CHIP_COMBO ? kChipCount : nId == IDC_VDD_COMBO ? 3 : 0;
    m_comboSel[nId] = nIndex >= 0 && nIndex < nCount ? nIndex : -1;
}

std::string CSessionHost::GetControlText(int nId) {
    auto it = m_texts.find(nId);
    return it == m_texts.end() ? std::string() : it->second;
}

void CSessionHost::SetControlText(int nId, const std::string& strText) {
    m_texts[nId] = strText;
}

bool CSessionHost::RunEraseOptions(CEraseOptionsDlg& dlg) {
    for (int i = 0; i < CEraseOptionsDlg::kFlagCount; ++i)
        dlg.Flag(i) = m_settings.eraseFlags[i];
    return true;
}

bool CSessionHost::RunSpiStatus(CSpiStatusDlg& dlg) {
    dlg.m_bWpen = m_settings.bWpen;
    dlg.m_bBp1 = m_settings.bBp1;
    dlg.m_bBp0 = m_settings.bBp0;
    return true;
}
