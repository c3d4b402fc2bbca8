// What the engine asks of the main window (CZelkorHost): message boxes, the status area and the
// progress bar, the controls' states and texts, painting during an operation, and the dialogs.
#include "gui/ZelkorWindow.h"

#include "app/Translate.h"

#include "gui/ChipCombo.h"
#include "gui/SmallDialogs.h"
#include "gui/WindowText.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <cstdlib>

namespace {

// Some time between two paint-only event pumps, so that waits byte by byte stay cheap.
const int kPaintIntervalMs = 40;

// GTK matches file-dialog patterns case-sensitively, Windows does not: each letter of the pattern
// becomes a bracket of both its cases, so that "*.hex" lists FIRMWARE.HEX too.
wxString AnyCasePattern(const wxString& strPattern) {
#ifdef __WXGTK__
    wxString strOut;
    for (wxUniChar ch : strPattern) {
        const wxString strLower = wxString(ch).Lower(), strUpper = wxString(ch).Upper();
        if (strLower != strUpper)
            strOut << '[' << strLower << strUpper << ']';
        else
            strOut << ch;
    }
    return strOut;
#else
    return strPattern;
#endif
}

} // namespace

int CZelkorWindow::ShowMessageBox(const std::string& strText, unsigned nType) {
    // The program is ending: the operation unwinds without asking anything.
    if (m_pEngine->IsInterrupted())
        return kAnswerCancel;
    long nStyle = wxICON_EXCLAMATION;
    if ((nType & 0xF) == kBoxOkCancel) {
        nStyle |= wxOK | wxCANCEL;
        if (nType & kBoxDefButton2)
            nStyle |= wxCANCEL_DEFAULT;
    } else {
        nStyle |= wxOK;
    }
    wxMessageDialog box(this, FromUtf8(strText), wxTheApp->GetAppDisplayName(), nStyle);
    return ShowModalCounted(box) == wxID_OK ? kAnswerOk : kAnswerCancel;
}

void CZelkorWindow::ShowStatusText(const std::string& strText) {
    m_strStatus = strText;
    m_pStatusText->SetLabelText(FromUtf8(strText)); // no mnemonics: "&" stays as it is
    m_pStatusText->Wrap(m_pStatusText->GetSize().GetWidth());
    m_pStatusText->Show();
    // Painted at once: an operation does not return to the event loop until it ends.
    m_llLastPaint = 0;
    KeepPainting();
}

void CZelkorWindow::ClearStatusText() {
    m_strStatus.clear();
    m_pStatusText->SetLabel("");
    m_pStatusText->Hide();
}

void CZelkorWindow::SetProgressRange(int nMin, int nMax) {
    // The gauge counts from 0 and needs a range of at least 1.
    m_nProgressMax = nMax - nMin;
    m_pProgress->SetRange(m_nProgressMax > 0 ? m_nProgressMax : 1);
    m_pProgress->SetValue(0);
}

void CZelkorWindow::SetProgressPos(int nPos) {
    if (nPos < 0)
        nPos = 0;
    if (nPos > m_pProgress->GetRange())
        nPos = m_pProgress->GetRange();
    m_pProgress->SetValue(nPos);
    KeepPainting();
}

void CZelkorWindow::EnableControl(int nId, bool bEnable) {
    if (wxWindow* p = Control(nId))
        p->Enable(bEnable);
}

bool CZelkorWindow::IsControlEnabled(int nId) {
    wxWindow* p = Control(nId);
    return p && p->IsEnabled();
}

int CZelkorWindow::GetComboSel(int nId) {
    int nSel = wxNOT_FOUND;
    if (!WithCombo(Control(nId), [&](auto* p) { nSel = p->GetSelection(); }))
        return -1;
    auto it = m_typedSel.find(nId);
    if (it != m_typedSel.end())
        return it->second;
    return nSel == wxNOT_FOUND ? -1 : nSel;
}

void CZelkorWindow::SetComboSel(int nId, int nIndex) {
    WithCombo(Control(nId), [&](auto* p) {
        m_typedSel.erase(nId);
        ++m_nQuietCombo;
        if (nIndex >= 0 && nIndex < static_cast<int>(p->GetCount())) {
            p->SetSelection(nIndex);
        } else {
            // No selection leaves the edit field empty.
            p->SetSelection(wxNOT_FOUND);
            p->ChangeValue("");
        }
        --m_nQuietCombo;
    });
}

void CZelkorWindow::ShowComboDropDown(int nId, bool bShow) {
    if (auto* pChips = wxDynamicCast(Control(nId), CChipCombo);
        pChips && bShow && m_typedSel.count(nId) && m_bDropListOnTyping) {
        // Typing drops the chip list; the keyboard stays in the field, so that the next keys
        // go on into the text while the list follows it. GTK closes a list dropped in a window
        // that does not have the keyboard at once, and the close would take the text typed so
        // far as the choice.
        if (pChips->IsShownOnScreen() && IsActive() && !pChips->IsPopupShown()) {
            // The text stays as typed: the list only follows it.
            ++m_nQuietCombo;
            pChips->PopupKeepingKeyboard();
            --m_nQuietCombo;
        }
        return;
    }
    WithCombo(Control(nId), [&](auto* p) {
        if (!p->IsShownOnScreen())
            return;
        // While the user types, the GTK list of the Vdd combo would take the keyboard from the
        // field and lose the next keys; the selection follows the typed text instead (see
        // BindCombo).
        if (bShow && m_typedSel.count(nId))
            return;
        if (bShow)
            p->Popup();
        else
            p->Dismiss();
    });
}

std::string CZelkorWindow::GetControlText(int nId) {
    wxWindow* p = Control(nId);
    if (auto* pEdit = wxDynamicCast(p, wxTextCtrl))
        return ToUtf8(pEdit->GetValue());
    return p ? ToUtf8(p->GetLabel()) : std::string();
}

void CZelkorWindow::SetControlText(int nId, const std::string& strText) {
    wxWindow* p = Control(nId);
    if (auto* pEdit = wxDynamicCast(p, wxTextCtrl)) {
        pEdit->ChangeValue(FromUtf8(strText));
        pEdit->SetInsertionPointEnd();
    } else if (p) {
        p->SetLabel(FromUtf8(strText));
    }
}

void CZelkorWindow::SetCheck(int nId, bool bChecked) {
    if (auto* p = wxDynamicCast(Control(nId), wxRadioButton))
        p->SetValue(bChecked);
}

void CZelkorWindow::SetFocusTo(int nId) {
    if (wxWindow* p = Control(nId))
        p->SetFocus();
}

void CZelkorWindow::SetTitle(const std::string& strTitle) {
    wxDialog::SetTitle(FromUtf8(strTitle));
}

void CZelkorWindow::KeepPainting() {
    if (m_nBusy && !m_bOperation) {
        // The handler waits for the programmer: an operation runs.
        m_bOperation = true;
        wxBeginBusyCursor();
    }
    const wxLongLong llNow = wxGetLocalTimeMillis();
    if (m_llLastPaint != 0 && llNow - m_llLastPaint < kPaintIntervalMs)
        return;
    m_llLastPaint = llNow;
    Update();
    // Window events (painting, moves, the close box) are handled; clicks and keys are taken from
    // the queue and dropped (DropsInputTo), since a toolkit that held them back would replay
    // them when the operation ends. Timers and deferred calls wait.
    if (wxEventLoopBase* pLoop = wxEventLoopBase::GetActive())
        if (!pLoop->IsYielding())
            pLoop->YieldFor(wxEVT_CATEGORY_NATIVE_EVENTS);
}

bool CZelkorWindow::ChooseFile(const std::string& strFilterText, const std::string& strPattern,
                               std::string& strPath) {
    // The toolkit's title would be English whatever the program's language.
    wxFileDialog dlg(this, FromUtf8(Tr("Выберите файл")), "", "",
                     FromUtf8(strFilterText) + "|" + AnyCasePattern(FromUtf8(strPattern)), wxFD_OPEN);
    if (m_pEngine->IsInterrupted() || ShowModalCounted(dlg) != wxID_OK)
        return false;
    strPath = ToUtf8(dlg.GetPath());
    return true;
}

bool CZelkorWindow::RunEraseOptions(CEraseOptionsDlg& dlg) {
    CEraseOptionsWindow window(this);
    if (m_pEngine->IsInterrupted() || ShowModalCounted(window) != wxID_OK)
        return false;
    window.CopyTo(dlg);
    return true;
}

bool CZelkorWindow::RunSpiStatus(CSpiStatusDlg& dlg) {
    CSpiStatusWindow window(this);
    if (m_pEngine->IsInterrupted() || ShowModalCounted(window) != wxID_OK)
        return false;
    window.CopyTo(dlg);
    return true;
}

void CZelkorWindow::ExitApplication(int nCode) {
    std::exit(nCode);
}
