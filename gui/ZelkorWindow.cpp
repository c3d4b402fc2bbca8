#include "gui/ZelkorWindow.h"

#include "app/ControlIds.h"
#include "app/Operations.h"
#include "app/Translate.h"
#include "chips/Catalogue.h"
#include "gui/ChipCombo.h"
#include "gui/NativeLook.h"
#include "gui/PictureButton.h"
#include "gui/Pictures.h"
#include "gui/SmallDialogs.h"
#include "gui/WindowText.h"
#include "platform/Signals.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/fs_mem.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cstddef>
#include <cstdlib>

extern const unsigned char kZelkorXrc[];
extern const std::size_t kZelkorXrc_size;

namespace {

// Layout names of the controls the engine reaches by id; the operations' buttons have theirs in
// the table of operations.
const struct {
    int nId;
    const char* pszName;
} kControlNames[] = {
    {ID_HELP, "ID_HELP"},
    {IDC_PROGRESS, "IDC_PROGRESS"},
    {IDC_VDD_COMBO, "IDC_VDD_COMBO"},
    {IDC_COM1, "IDC_COM1"},
    {IDC_COM2, "IDC_COM2"},
    {IDC_COM3, "IDC_COM3"},
    {IDC_COM4, "IDC_COM4"},
    {IDC_STATUS_FRAME, "IDC_STATUS_FRAME"},
    {IDC_AJSTLIST, "IDC_AJSTLIST"},
    {IDC_PROGRESS_FRAME, "IDC_PROGRESS_FRAME"},
    {IDC_CHIP_COMBO, "IDC_CHIP_COMBO"},
    {IDC_HEX_EDIT, "IDC_HEX_EDIT"},
    {IDC_CHOOSE_HEX, "IDC_CHOOSE_HEX"},
    {IDC_OPEN_HEX, "IDC_OPEN_HEX"},
};

// Hints of the buttons that are no operation; the operations bring their own.
const struct {
    int nId;
    const char* pszText;
} kToolTips[] = {
    {IDC_OPEN_HEX, TR_NOOP("Открыть HEX файл для чтения и редактирования")},
    {IDC_CHOOSE_HEX, TR_NOOP("Открыть HEX файл для сверки или загрузки")},
};

// Controls that the Tab key passes by: the picture buttons below Read and "Откр".
const int kNoTabStops[] = {IDC_BLCHK, IDC_VERIF, IDC_LOAD, IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG, IDC_OPEN_HEX};

// The status area: the pixel rectangle (120, 76)-(407, 233) of the dialog font the layout was made
// for (6 x 13 base units), kept in dialog units so that it stays inside its frame with any font.
const wxPoint kStatusTopLeft(80, 47);
const wxSize kStatusSize(191, 96);

} // namespace

void InitZelkorResources() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxMemoryFSHandler::AddFile("zelkor.xrc", kZelkorXrc, kZelkorXrc_size);
    wxXmlResource::Get()->InitAllHandlers();
    wxXmlResource::Get()->AddHandler(new CPictureButtonXmlHandler);
    wxXmlResource::Get()->Load("memory:zelkor.xrc");
}

// Wakes the event loop that runs, nested loops of boxes included, when the engine's interrupt
// event is signalled.
struct CZelkorWindow::CStopWatch : wxEventLoopSourceHandler {
    explicit CStopWatch(CZelkorWindow* pWindow) : m_pWindow(pWindow) {}
    ~CStopWatch() override { delete m_pSource; }
    void OnReadWaiting() override {
        // The event stays signalled: the source goes before anything else runs.
        delete m_pSource;
        m_pSource = nullptr;
        m_pWindow->OnStopRequest();
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

    CZelkorWindow* m_pWindow;
    wxEventLoopSource* m_pSource = nullptr;
};

// Sees every event of the program before its handlers do.
struct CZelkorWindow::CInputFilter : wxEventFilter {
    explicit CInputFilter(CZelkorWindow* pWindow) : m_pWindow(pWindow) { wxEvtHandler::AddFilter(this); }
    ~CInputFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        // Taken as handled, so that the toolkit's own controls do not act on it either.
        return m_pWindow->DropsInputTo(event) ? Event_Processed : Event_Skip;
    }

    CZelkorWindow* m_pWindow;
};

CZelkorWindow::CZelkorWindow() : m_pEngine(std::make_unique<CZelkorDlg>(this)) {
    InitZelkorResources();
    wxXmlResource::Get()->LoadDialog(this, nullptr, "IDD_ZELKOR_DIALOG");
    SetClientSize(ConvertDialogToPixels(wxSize(346, 182)));
    SetIcons(LoadAppIcons());
    SetBackgroundColour(wxColour(192, 192, 192));

    for (const auto& c : kControlNames)
        m_controls[c.nId] = FindWindow(wxXmlResource::GetXRCID(c.pszName));
    for (const COperation& row : WindowOperations())
        m_controls[row.nControlId] = FindWindow(wxXmlResource::GetXRCID(row.pszControlName));
    m_pProgress = wxDynamicCast(Control(IDC_PROGRESS), wxGauge);
    FitProgressBarHeight(m_pProgress);
    for (int nId : {IDC_STATUS_FRAME, IDC_PROGRESS_FRAME})
        FitUntitledFrame(wxDynamicCast(Control(nId), wxStaticBox));
    for (int nId : kNoTabStops)
        if (wxWindow* p = Control(nId))
            p->DisableFocusFromKeyboard();
    KeepComboOneTabStop(wxDynamicCast(Control(IDC_VDD_COMBO), wxComboBox));
    for (int nId : {IDC_COM1, IDC_COM2, IDC_COM3, IDC_COM4})
        MakeRadioTabStop(wxDynamicCast(Control(nId), wxRadioButton));

    if (auto* pChips = wxDynamicCast(Control(IDC_CHIP_COMBO), CChipCombo))
        for (int i = 0; i < kChipCount; ++i)
            pChips->Append(FromUtf8(ChipRow(i).pszName));

    for (const COperation& row : WindowOperations())
        if (wxWindow* p = Control(row.nControlId))
            p->SetToolTip(FromUtf8(Tr(row.pszToolTip)));
    for (const auto& t : kToolTips)
        if (wxWindow* p = Control(t.nId))
            p->SetToolTip(FromUtf8(Tr(t.pszText)));

    m_pStatusText = new wxStaticText(this, wxID_ANY, "", ConvertDialogToPixels(kStatusTopLeft),
                                     ConvertDialogToPixels(kStatusSize), wxST_NO_AUTORESIZE);
    m_pStatusText->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_pStatusText->Hide();

    BindControls();
    BindMotion(this);
    AcceptDroppedFiles();
    m_pInputFilter = std::make_unique<CInputFilter>(this);
}

CZelkorWindow::~CZelkorWindow() {
    CloseDroppedListsQuietly();
    m_pInputFilter.reset();
    EndStopSignalWatch();
    // The engine stops its threads while the controls it talks to still exist.
    m_pEngine.reset();
}

bool CZelkorWindow::RecordSession(const std::string& strPath) {
    // A window's session runs many operations: each starts a section of the record with the
    // command line that runs it again.
    auto pRecording = std::make_unique<CRecordingObserver>();
    if (!pRecording->m_recorder.Open(strPath, {}))
        return false;
    m_pRecording = std::move(pRecording);
    // Settings that change nothing but let the engine hear this host's observer.
    m_pEngine->ApplySettings(CSessionSettings());
    return true;
}

void CZelkorWindow::StartUp(const std::string& strHexFile) {
    // The start-up may wait for the user (a message box): a close request meanwhile waits for it.
    ++m_nBusy;
    m_pEngine->OnInitDialog();
    EndBusy();
    if (!strHexFile.empty())
        SetControlText(IDC_HEX_EDIT, strHexFile);
    RefreshPortToolTips();
    // Changes of the HEX file count from here.
    m_hexStamp = HexFileStamp(GetControlText(IDC_HEX_EDIT));
    if (m_bCloseRequested) {
        Close();
        return;
    }
    // As a dialog does after its initialisation: the first tab stop takes the keyboard focus.
    if (wxWindow* p = Control(ID_HELP))
        p->SetFocus();
}

wxWindow* CZelkorWindow::Control(int nId) const {
    auto it = m_controls.find(nId);
    return it == m_controls.end() ? nullptr : it->second;
}

CPictureButton* CZelkorWindow::PictureButton(int nId) const {
    return dynamic_cast<CPictureButton*>(Control(nId));
}

void CZelkorWindow::Run(Handler pfn) {
    // Nothing starts inside a running handler, and nothing is kept for later: what the user did
    // meanwhile was not meant for the window as it will be afterwards.
    if (m_bEnded || m_nBusy)
        return;
    ++m_nBusy;
    (m_pEngine.get()->*pfn)();
    if (pfn == &CZelkorDlg::OnVerify || pfn == &CZelkorDlg::OnLoad)
        NoteHexFileChange();
    // Only a port selection changes what the port buttons' tips say.
    if (pfn == &CZelkorDlg::OnCom1 || pfn == &CZelkorDlg::OnCom2 || pfn == &CZelkorDlg::OnCom3 ||
        pfn == &CZelkorDlg::OnCom4)
        RefreshPortToolTips();
    EndBusy();
    if (m_bCloseRequested)
        Close();
}

void CZelkorWindow::EndBusy() {
    if (m_bOperation) {
        // Clicks and keys given during the last stretch of the operation go as well.
        m_llLastPaint = 0;
        KeepPainting();
        m_bOperation = false;
        wxEndBusyCursor();
    }
    --m_nBusy;
}

bool CZelkorWindow::DropsInputTo(const wxEvent& event) const {
    if (!m_bOperation || m_nModal || event.GetEventCategory() != wxEVT_CATEGORY_USER_INPUT)
        return false;
    auto* pTarget = wxDynamicCast(event.GetEventObject(), wxWindow);
    return pTarget && wxGetTopLevelParent(pTarget) == this;
}

void CZelkorWindow::OnClose(wxCloseEvent& event) {
    if (m_nBusy && event.CanVeto()) {
        event.Veto();
        // While the programmer works, the user decides: stop the operation at its next reply wait
        // (with the programmer left ready) and close then, or let it go on and keep the window.
        if (m_bOperation && !m_bCloseRequested && !m_pEngine->IsInterrupted()) {
            if (ShowMessageBox(Tr("Прервать операцию?"), kBoxOkCancel | kBoxDefButton2) != kAnswerOk)
                return;
            m_pEngine->Interrupt();
        }
        // The operation ends first; the window closes right after it.
        m_bCloseRequested = true;
        return;
    }
    EndEngine();
    CloseDroppedListsQuietly();
    if (m_pHelp)
        m_pHelp->Destroy();
    Destroy();
    // The window goes at idle time, and the program with it; a close that no input event came
    // with (a signal, the end of an operation) would otherwise wait for the next one.
    wxWakeUpIdle();
}

void CZelkorWindow::CloseDroppedListsQuietly() {
    // A list still dropped when the window ends would close while the window goes, and its
    // notifications would reach a window without its engine.
    ++m_nQuietCombo;
    if (auto* pChips = wxDynamicCast(Control(IDC_CHIP_COMBO), CChipCombo); pChips && pChips->IsPopupShown())
        pChips->Dismiss();
    m_typedSel.clear();
    --m_nQuietCombo;
}

void CZelkorWindow::EndEngine() {
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_pEngine->OnDestroy();
    if (m_onEnded)
        m_onEnded();
}

void CZelkorWindow::OnStopRequest() {
    if (m_nModal) {
        // A box, dialog or menu runs its own loop and the handler below it waits for the user's
        // answer: the program ends from here, after the same end as the close box.
        EndEngine();
        std::exit(0);
    }
    // An operation that runs ends at its next reply wait (the interrupt event), and the close
    // waits for it.
    Close();
}

void CZelkorWindow::WatchStopSignals() {
    CEvent& event = m_pEngine->InterruptEvent();
    m_pStopWatch = std::make_unique<CStopWatch>(this);
    m_pStopWatch->m_pSource =
        wxEventLoopBase::AddSourceForFD(event.PollFd(), m_pStopWatch.get(), wxEVENT_SOURCE_INPUT);
    if (m_pStopWatch->m_pSource)
        RouteStopSignals(&event);
    else
        m_pStopWatch.reset();
}

void CZelkorWindow::EndStopSignalWatch() {
    if (!m_pStopWatch)
        return;
    // The event goes with the engine: from here on a signal ends the program at once.
    RouteStopSignals(nullptr);
    m_pStopWatch.reset();
}

int CZelkorWindow::ShowModalCounted(wxDialog& dlg) {
    // The user is asked something: the normal cursor while the answer is awaited.
    const bool bBusyCursor = m_bOperation && wxIsBusy();
    if (bBusyCursor)
        wxEndBusyCursor();
    ++m_nModal;
    const int nResult = dlg.ShowModal();
    --m_nModal;
    if (bBusyCursor)
        wxBeginBusyCursor();
    return nResult;
}

void CZelkorWindow::OnCharHook(wxKeyEvent& event) {
    const int nKey = event.GetKeyCode();
    if (nKey == WXK_ESCAPE) {
        Close();
        return;
    }
    if (nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER) {
        // Enter in a combo's field with typed text takes that text as the choice, as it closes a
        // dropped list.
        int nCombo = ComboId(wxDynamicCast(event.GetEventObject(), wxWindow));
        if (!nCombo)
            nCombo = ComboId(FindFocus());
        if (TakeTypedChoice(nCombo))
            return;
        // Enter presses the focused push button; anywhere else it ends the window.
        wxWindow* pFocus = FindFocus();
        if (!wxDynamicCast(pFocus, wxButton) && !dynamic_cast<CPictureButton*>(pFocus)) {
            Close();
            return;
        }
    }
    event.Skip();
}
