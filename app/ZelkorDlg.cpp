// Construction, start-up and end of the main window's engine.
#include "app/ZelkorDlg.h"

#include "platform/Directory.h"
#include "platform/Process.h"

CZelkorDlg::CZelkorDlg(CZelkorHost* pHost) : m_pHost(pHost) {
    // The settings file and the read report live in the start-up directory, whatever its length.
    if (!GetCurrentDirectoryPath(m_szAppDir)) {
        m_szAppDir.clear();
        ShowBox(Tr("Не определяется директория процесса. Полный путь файла Zelkor.exe не должен "
                   "превышать 255 символов. "),
                kBoxOk);
    }
}

CZelkorDlg::~CZelkorDlg() {
    // The worker threads use the link and this object until they end; the window may be gone
    // already, so only the threads are stopped here.
    StopThreads();
}

BOOL CZelkorDlg::OnInitDialog() {
    m_nReplyTimeoutMs = m_replyTimeouts.nReplyMs;
    // The application always starts on COM1; opening it also restores the chip and the HEX path.
    m_pHost->SetCheck(IDC_COM1, true);
    m_nChipIndex = 0xFFFF;
    OnCom1();
    m_nCfgRecordPos = 0;
    // With no chip chosen the buttons of the operations that not every chip has are off;
    // otherwise the chip selection has set them.
    if (m_nChipIndex == 0xFFFF)
        EnableChipOperations(false);
    return TRUE;
}

void CZelkorDlg::OnDestroy() {
    SaveSettings();
    StopLink();
}
