// The session API: the engine driven by settings instead of widgets, and the texts it notes for
// the outcome of an operation.
#include "app/Operations.h"
#include "app/ZelkorDlg.h"

namespace {

std::string WithoutLineEnds(std::string strText) {
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

} // namespace

int CZelkorDlg::ShowBox(const std::string& strText, unsigned nType) {
    m_strRunBox = strText;
    return m_pHost->ShowMessageBox(strText, nType);
}

bool CZelkorDlg::Confirm(const std::string& strText) {
    if (m_pHost->ShowMessageBox(strText, kBoxOkCancel | kBoxDefButton2) == kAnswerOk)
        return true;
    m_strRunBox = strText;
    return false;
}

void CZelkorDlg::ApplySettings(const CSessionSettings& settings) {
    m_pHost->UseSettings(settings);
    if (settings.nChip >= 0)
        ChooseChip(static_cast<WORD>(settings.nChip));
    if (!settings.strHexPath.empty())
        SetHexPath(settings.strHexPath);
    if (settings.nVddIndex >= 0) {
        m_pHost->SetComboSel(IDC_VDD_COMBO, settings.nVddIndex);
        OnVddSelChange();
    }
}

bool CZelkorDlg::IsAvailable(EOperation op) const {
    const COperation& row = OperationRow(op);
    return !row.pfnAllows || row.pfnAllows(*this);
}

COperationResult CZelkorDlg::Run(EOperation op) {
    (this->*OperationRow(op).pfnHandler)();
    COperationResult result;
    result.nOutcome = m_nOutcome;
    result.nProgrammerError = m_nProgrammerError;
    result.strLastStatus = WithoutLineEnds(m_strRunStatus);
    if (m_nOutcome == EOutcome::kDone)
        result.strText = result.strLastStatus;
    else
        result.strText = WithoutLineEnds(m_bFailureTextFixed   ? m_strFailureText
                                         : m_strRunBox.empty() ? m_strRunStatus
                                                               : m_strRunBox);
    return result;
}

std::string CZelkorDlg::HexPath() const {
    return m_pHost->GetControlText(IDC_HEX_EDIT);
}

void CZelkorDlg::SetHexPath(const std::string& strPath) {
    m_pHost->SetControlText(IDC_HEX_EDIT, strPath);
}
