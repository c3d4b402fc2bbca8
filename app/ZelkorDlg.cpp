#include "app/ZelkorDlg.h"

#include "platform/Directory.h"

namespace {
bool StartNoEditor(const std::string&) { return false; }
} // namespace

CZelkorDlg::CZelkorDlg(CZelkorHost* pHost) : m_pHost(pHost), m_pfnStartEditor(&StartNoEditor) {
    if (!GetCurrentDirectoryPath(m_szAppDir))
        m_szAppDir.clear();
}

CZelkorDlg::~CZelkorDlg() {
    // The threads use the link and this object until they end.
    StopLink();
}

BOOL CZelkorDlg::OnInitDialog() {
    m_nReplyTimeoutMs = 3000;
    m_pHost->SetCheck(IDC_COM1, true);
    m_nChipIndex = 0xFFFF;
    OnCom1();
    m_nCfgRecordPos = 0;
    if (m_nChipIndex == 0xFFFF) {
        m_pHost->EnableControl(IDC_ERSPM, false);
        m_pHost->EnableControl(IDC_ERSDM, false);
        m_pHost->EnableControl(IDC_ERSCFG, false);
    }
    return TRUE;
}

void CZelkorDlg::OnDestroy() {
    SaveSettings();
    StopLink();
}
