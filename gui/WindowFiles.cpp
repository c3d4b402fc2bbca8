// The HEX file from outside the window: a file dropped on the window goes into the HEX path, and a
// file that changed on disk since it was chosen is noted in the status area once.
#include "gui/ZelkorWindow.h"

#include "app/ControlIds.h"
#include "app/Translate.h"
#include "gui/WindowText.h"

#include <wx/dnd.h>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

// Takes files dropped on the window or on its HEX path field.
class CHexDropTarget : public wxFileDropTarget {
public:
    explicit CHexDropTarget(CZelkorWindow* pWindow) : m_pWindow(pWindow) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        std::vector<std::string> paths;
        for (const wxString& strFile : files)
            paths.push_back(ToUtf8(strFile));
        return m_pWindow->DropHexFiles(paths);
    }

private:
    CZelkorWindow* m_pWindow;
};

} // namespace

void CZelkorWindow::AcceptDroppedFiles() {
    SetDropTarget(new CHexDropTarget(this));
    // The field would take the dropped name as text of its own, not as a file.
    if (wxWindow* pEdit = Control(IDC_HEX_EDIT))
        pEdit->SetDropTarget(new CHexDropTarget(this));
}

bool CZelkorWindow::DropHexFiles(const std::vector<std::string>& paths) {
    // Nothing changes under a running operation or a box.
    if (m_nBusy || m_nModal || m_bEnded)
        return false;
    if (paths.size() != 1) {
        ShowStatusText(Tr("Перетащите на окно один HEX файл."));
        return false;
    }
    const std::string& strPath = paths.front();
    const wxString strFile = FromUtf8(strPath);
    // What the file dialog would offer: a regular file, readable.
    if (!wxFileExists(strFile) || !wxIsReadable(strFile)) {
        ShowStatusText(Tr("Файл не принят: это не обычный файл, доступный для чтения:\n") + strPath);
        return false;
    }
    if (m_pEngine->RefuseLineBreakInHexPath(strPath))
        return false;
    SetControlText(IDC_HEX_EDIT, strPath);
    return true;
}

CZelkorWindow::CHexFileStamp CZelkorWindow::HexFileStamp(const std::string& strPath) {
    CHexFileStamp stamp;
    stamp.strPath = strPath;
    const wxFileName name(FromUtf8(strPath));
    if (!strPath.empty() && name.FileExists()) {
        stamp.llSize = name.GetSize().GetValue();
        stamp.time = name.GetModificationTime();
    }
    return stamp;
}

void CZelkorWindow::NoteHexFileChange() {
    const CHexFileStamp now = HexFileStamp(GetControlText(IDC_HEX_EDIT));
    const bool bSameFile = now.strPath == m_hexStamp.strPath;
    const bool bChanged = bSameFile && now.time.IsValid() && m_hexStamp.time.IsValid() &&
                          (now.time != m_hexStamp.time || now.llSize != m_hexStamp.llSize);
    // Another path, or the same file seen for the first time, is where changes count from.
    m_hexStamp = now;
    if (!bChanged)
        return;
    // Below what the operation left in the status area, so that its result stays in view.
    const std::string strNote = Tr("HEX файл изменён: ") + ToUtf8(now.time.Format("%d.%m.%Y %H:%M:%S"));
    ShowStatusText(m_strStatus.empty() ? strNote : m_strStatus + "\n" + strNote);
}
