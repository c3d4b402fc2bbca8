// The HEX file path: chosen in a file dialog or typed, and opened in the desktop's text editor.
#include "app/ZelkorDlg.h"

#include "platform/Process.h"

namespace {

const char kMsgLineBreakInName[] = TR_NOOP("В имени HEX файла есть перевод строки. Переименуйте файл.");

} // namespace

bool CZelkorDlg::HasLineBreak(const std::string& strPath) {
    return strPath.find_first_of("\r\n") != std::string::npos;
}

bool CZelkorDlg::RefuseLineBreakInHexPath(const std::string& strPath) {
    if (!HasLineBreak(strPath))
        return false;
    ShowStatusNumber(Tr(kMsgLineBreakInName), -1, "");
    return true;
}

void CZelkorDlg::OnChooseHex() {
    std::string strPath;
    if (!m_pHost->ChooseFile(Tr("HEX файлы (*.hex)"), "*.hex", strPath))
        return;
    // The one-line edit would show, and give back, another name.
    if (RefuseLineBreakInHexPath(strPath))
        return;
    // The whole old text goes, even while the edit is disabled (no port open).
    m_pHost->SetControlText(IDC_HEX_EDIT, strPath);
}

void CZelkorDlg::OnOpenHex() {
    std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    if (strPath.empty()) {
        ShowBox(Tr("Задайте полное имя HEX файла. "), kBoxOk);
        return;
    }
    // The editor gets the path as typed, as one argument; whether the file exists is its business,
    // and a failure to start it is not reported.
    StartEditor(strPath);
}

bool CZelkorDlg::StartEditor(const std::string& strPath) {
    if (m_pfnStartEditor)
        return m_pfnStartEditor(strPath);
    // No editor chosen: the system's for a window, none (and so no failure) for the others.
    return !m_pHost->OpensEditor() || StartTextEditor(strPath);
}
