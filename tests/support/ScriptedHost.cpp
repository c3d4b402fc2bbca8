/*
 * Stands in for the user interface by keeping the state of controls in maps and variables that a
 * test can set beforehand and read afterwards. Calls that need a user's decision take it from the
 * test: queued box answers, a file path or a callback. Nothing here draws or waits for input.
 */
#include "support/ScriptedHost.h"

#include "app/ControlIds.h"

CScriptedHost::CScriptedHost() {
    m_comboCount[IDC_CHIP_COMBO] = 170;
    m_comboCount[IDC_VDD_COMBO] = 3;
    m_comboSel[IDC_CHIP_COMBO] = -1;
    m_comboSel[IDC_VDD_COMBO] = -1;
}

int CScriptedHost::ShowMessageBox(const std::string& strText, unsigned nType) {
    int nAnswer;
    if (!m_boxAnswers.empty()) {
        nAnswer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
    } else {
        // Without a scripted answer, only an OK/Cancel box whose second button is the default
        // yields Cancel; every other box yields OK. The low four bits of nType hold the button
        // set.
        nAnswer = ((nType & 0xF) == kBoxOkCancel && (nType & kBoxDefButton2)) ? kAnswerCancel : kAnswerOk;
    }
    m_boxes.push_back({strText, nType, nAnswer});
    return nAnswer;
}

void CScriptedHost::ShowStatusText(const std::string& strText) {
    m_statusTexts.push_back(strText);
    m_strStatus = strText;
    m_bStatusVisible = true;
}

void CScriptedHost::ClearStatusText() {
    m_strStatus.clear();
    m_bStatusVisible = false;
}

void CScriptedHost::SetProgressRange(int nMin, int nMax) {
    m_nProgressMin = nMin;
    m_nProgressMax = nMax;
}

void CScriptedHost::SetProgressPos(int nPos) {
    m_nProgressPos = nPos;
    if (m_onProgressPos)
        m_onProgressPos(nPos);
}

void CScriptedHost::EnableControl(int nId, bool bEnable) {
    m_enabled[nId] = bEnable;
}

bool CScriptedHost::IsControlEnabled(int nId) {
    auto it = m_enabled.find(nId);
    return it == m_enabled.end() || it->second;
}

int CScriptedHost::GetComboSel(int nId) {
    auto it = m_comboSel.find(nId);
    return it == m_comboSel.end() ? -1 : it->second;
}

void CScriptedHost::SetComboSel(int nId, int nIndex) {
    auto it = m_comboCount.find(nId);
    int nCount = it == m_comboCount.end() ? 0 : it->second;
    // An index outside the item count clears the selection: with 170 chips, 169 is kept and 170
    // becomes -1. A combo without a count has no items, so it ends at -1 too.
    m_comboSel[nId] = (nIndex >= 0 && nIndex < nCount) ? nIndex : -1;
}

void CScriptedHost::ShowComboDropDown(int nId, bool bShow) {
    m_dropDown[nId] = bShow;
}

std::string CScriptedHost::GetControlText(int nId) {
    return m_texts[nId];
}

void CScriptedHost::SetControlText(int nId, const std::string& strText) {
    m_texts[nId] = strText;
}

void CScriptedHost::SetCheck(int nId, bool bChecked) {
    m_checks[nId] = bChecked;
}

void CScriptedHost::SetFocusTo(int nId) {
    m_nFocus = nId;
}

void CScriptedHost::SetTitle(const std::string& strTitle) {
    m_strTitle = strTitle;
}

bool CScriptedHost::ChooseFile(const std::string& strFilterText, const std::string& strPattern,
                               std::string& strPath) {
    m_strLastFilterText = strFilterText;
    m_strLastPattern = strPattern;
    // The filter is recorded even when the dialog counts as cancelled, and strPath then keeps the
    // caller's value.
    if (m_strChooseFileAnswer.empty())
        return false;
    strPath = m_strChooseFileAnswer;
    return true;
}

bool CScriptedHost::RunEraseOptions(CEraseOptionsDlg& dlg) {
    return m_eraseOptions(dlg);
}

bool CScriptedHost::RunSpiStatus(CSpiStatusDlg& dlg) {
    return m_spiStatus(dlg);
}

void CScriptedHost::ExitApplication(int nCode) {
    // Only the code is noted and control returns, so the caller's remaining statements still run.
    m_nExitCode = nCode;
}

std::vector<std::string> CScriptedHost::BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& box : m_boxes)
        texts.push_back(box.strText);
    return texts;
}
