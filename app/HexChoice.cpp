// The HEX file path: chosen in a file dialog or typed, and opened in the desktop's text editor.
#include "app/ZelkorDlg.h"

void CZelkorDlg::OnChooseHex() {
    std::string strPath;
    if (!m_pHost->ChooseFile(Tr("HEX файлы (*.hex)"), "*.hex", strPath))
        return;
    // The whole old text goes, even while the edit is disabled (no port open).
    m_pHost->SetControlText(IDC_HEX_EDIT, strPath);
}

void CZelkorDlg::OnOpenHex() {
    std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    if (strPath.empty()) {
        m_pHost->ShowMessageBox(Tr("Задайте полное имя HEX файла. "), kBoxOk);
        return;
    }
    // The editor gets the path as typed, as one argument; whether the file exists is its business,
    // and a failure to start it is not reported.
    m_pfnStartEditor(strPath);
}
