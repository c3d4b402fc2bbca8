#include "gui/ZelkorWindow.h"

#include "app/ControlIds.h"
#include "app/Operations.h"
#include "app/Translate.h"
#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "gui/ChipCombo.h"
#include "gui/ConfigWindow.h"
#include "gui/NativeLook.h"
#include "gui/PictureButton.h"
#include "gui/Pictures.h"
#include "gui/PortDeviceDialog.h"
#include "gui/SmallDialogs.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"
#include "platform/Signals.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/filedlg.h>
#include <wx/fs_mem.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/time.h>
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

// The status area: the pixel rectangle (120, 76)-(407, 233) of the dialog font the layout was made
// for (6 x 13 base units), kept in dialog units so that it stays inside its frame with any font.
const wxPoint kStatusTopLeft(80, 47);
const wxSize kStatusSize(191, 96);

// Some time between two paint-only event pumps, so that waits byte by byte stay cheap.
const int kPaintIntervalMs = 40;

const int kIdAbout = 16;
const int kIdHexConfig = 17;
// Menu items "assign a device to COMn": kIdAssignPort + n.
const int kIdAssignPort = 100;

wxString FromUtf8(const std::string& str) {
    return wxString::FromUTF8(str.data(), str.size());
}
std::string ToUtf8(const wxString& str) {
    const wxScopedCharBuffer buf = str.utf8_str();
    return std::string(buf.data(), buf.length());
}

// Runs fn on pWindow as the combo it is (the chip list or a toolkit combo box); false for no combo.
template <class TFn> bool WithCombo(wxWindow* pWindow, TFn fn) {
    if (auto* pChips = wxDynamicCast(pWindow, CChipCombo)) {
        fn(pChips);
        return true;
    }
    if (auto* pBox = wxDynamicCast(pWindow, wxComboBox)) {
        fn(pBox);
        return true;
    }
    return false;
}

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
    for (const COperation& row : Operations())
        m_controls[row.nControlId] = FindWindow(wxXmlResource::GetXRCID(row.pszControlName));
    m_pProgress = wxDynamicCast(Control(IDC_PROGRESS), wxGauge);
    FitProgressBarHeight(m_pProgress);
    for (int nId : {IDC_STATUS_FRAME, IDC_PROGRESS_FRAME})
        FitUntitledFrame(wxDynamicCast(Control(nId), wxStaticBox));

    if (auto* pChips = wxDynamicCast(Control(IDC_CHIP_COMBO), CChipCombo))
        for (int i = 0; i < kChipCount; ++i)
            pChips->Append(FromUtf8(ChipRow(i).pszName));

    for (const COperation& row : Operations())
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
    m_pInputFilter = std::make_unique<CInputFilter>(this);
}

CZelkorWindow::~CZelkorWindow() {
    CloseDroppedListsQuietly();
    m_pInputFilter.reset();
    EndStopSignalWatch();
    // The engine stops its threads while the controls it talks to still exist.
    m_pEngine.reset();
}

void CZelkorWindow::StartUp(const std::string& strHexFile) {
    // The start-up may wait for the user (a message box): a close request meanwhile waits for it.
    ++m_nBusy;
    m_pEngine->OnInitDialog();
    EndBusy();
    if (!strHexFile.empty())
        SetControlText(IDC_HEX_EDIT, strHexFile);
    RefreshPortToolTips();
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

void CZelkorWindow::BindControls() {
    const struct {
        int nId;
        Handler pfn;
    } buttons[] = {
        {IDC_AJSTLIST, &CZelkorDlg::OnAjstList},
        {IDC_CHOOSE_HEX, &CZelkorDlg::OnChooseHex},
        {IDC_OPEN_HEX, &CZelkorDlg::OnOpenHex},
    };
    auto bindButton = [this](int nId, Handler pfn) {
        if (wxWindow* p = Control(nId))
            p->Bind(wxEVT_BUTTON, [this, pfn](wxCommandEvent&) { Run(pfn); });
    };
    for (const COperation& row : Operations())
        bindButton(row.nControlId, row.pfnHandler);
    for (const auto& b : buttons)
        bindButton(b.nId, b.pfn);
    if (wxWindow* p = Control(ID_HELP))
        p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowHelp(); });

    const struct {
        int nId;
        Handler pfn;
    } radios[] = {{IDC_COM1, &CZelkorDlg::OnCom1},
                  {IDC_COM2, &CZelkorDlg::OnCom2},
                  {IDC_COM3, &CZelkorDlg::OnCom3},
                  {IDC_COM4, &CZelkorDlg::OnCom4}};
    for (const auto& r : radios) {
        auto* pRadio = wxDynamicCast(Control(r.nId), wxRadioButton);
        if (!pRadio)
            continue;
        Handler pfn = r.pfn;
        pRadio->Bind(wxEVT_RADIOBUTTON, [this, pfn](wxCommandEvent&) { Run(pfn); });
        // A click on the button that is already marked restarts the link on that port too; the
        // toolkit reports no change for it.
        auto pbWasChecked = std::make_shared<bool>(false);
        pRadio->Bind(wxEVT_LEFT_DOWN, [pRadio, pbWasChecked](wxMouseEvent& event) {
            *pbWasChecked = pRadio->GetValue();
            event.Skip();
        });
        pRadio->Bind(wxEVT_LEFT_UP, [this, pRadio, pfn, pbWasChecked](wxMouseEvent& event) {
            event.Skip();
            if (*pbWasChecked && wxRect(pRadio->GetClientSize()).Contains(event.GetPosition()))
                CallAfter([this, pfn] { Run(pfn); });
            *pbWasChecked = false;
        });
    }

    BindCombo(IDC_CHIP_COMBO, &CZelkorDlg::OnChipSelChange, &CZelkorDlg::OnChipEditChange,
              &CZelkorDlg::OnChipCloseUp);
    BindCombo(IDC_VDD_COMBO, &CZelkorDlg::OnVddSelChange, &CZelkorDlg::OnVddEditChange,
              &CZelkorDlg::OnVddCloseUp);

    Bind(wxEVT_CLOSE_WINDOW, &CZelkorWindow::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CZelkorWindow::OnCharHook, this);
    // GTK gives the window no system menu: the About box is in the window's context menu. On the
    // port group the menu also offers to assign a device to a port.
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        wxMenu menu;
        const int nPort = event.GetPosition() == wxDefaultPosition ? -1 : PortAt(event.GetPosition());
        if (nPort >= 0)
            FillPortMenu(menu, nPort);
        else
            FillWindowMenu(menu);
        ++m_nModal;
        const int nChoice = GetPopupMenuSelectionFromUser(menu);
        --m_nModal;
        OnMenuChoice(nChoice);
    });
}

int CZelkorWindow::PortAt(const wxPoint& ptScreen) const {
    for (int nPort = 1; nPort <= 4; ++nPort)
        if (wxWindow* p = Control(IDC_COM1 + nPort - 1); p && p->GetScreenRect().Contains(ptScreen))
            return nPort;
    wxWindow* pFrame = FindWindow(wxXmlResource::GetXRCID("IDC_PORT_FRAME"));
    return pFrame && pFrame->GetScreenRect().Contains(ptScreen) ? 0 : -1;
}

void CZelkorWindow::FillPortMenu(wxMenu& menu, int nPortUnder) {
    for (int nPort = 1; nPort <= 4; ++nPort)
        if (nPortUnder == 0 || nPortUnder == nPort)
            menu.Append(kIdAssignPort + nPort,
                        wxString::Format(FromUtf8(Tr("Назначить устройство для COM%d...")), nPort));
    menu.AppendSeparator();
    menu.Append(kIdAbout, "&About Zelkor...");
}

void CZelkorWindow::FillWindowMenu(wxMenu& menu) {
    menu.Append(kIdHexConfig, "Configuration of the HEX file...");
    menu.AppendSeparator();
    menu.Append(kIdAbout, "&About Zelkor...");
}

void CZelkorWindow::OnMenuChoice(int nChoice) {
    if (nChoice == kIdAbout)
        ShowAbout();
    else if (nChoice == kIdHexConfig)
        ShowHexConfig();
    else if (nChoice > kIdAssignPort && nChoice <= kIdAssignPort + 4)
        ChoosePortDevice(nChoice - kIdAssignPort);
}

void CZelkorWindow::ChoosePortDevice(int nPort) {
    if (m_nBusy || nPort < 1 || nPort > 4)
        return;
    const std::string strPort = "COM" + std::to_string(nPort);
    CPortDeviceWindow dlg(this, nPort, m_pEngine->ResolvePortDevice(strPort), m_listDevices());
    if (ShowModalCounted(dlg) != wxID_OK || dlg.ChosenPath().empty())
        return;
    const std::string strDevice = dlg.ChosenPath();
    ++m_nBusy;
    m_pEngine->AssignPortDevice(nPort, strDevice);
    EndBusy();
    RefreshPortToolTips();
    if (m_bCloseRequested)
        Close();
}

void CZelkorWindow::RefreshPortToolTips() {
    for (int nPort = 1; nPort <= 4; ++nPort) {
        wxWindow* pRadio = Control(IDC_COM1 + nPort - 1);
        if (!pRadio)
            continue;
        const std::string strPort = "COM" + std::to_string(nPort);
        std::string strBadKey;
        const std::string strDevice = m_pEngine->ResolvePortDevice(strPort, &strBadKey);
        std::string strTip = strDevice.empty()
                                 ? Tr("Устройство не задано: ключ com") + std::to_string(nPort) + Tr(" пуст")
                                 : Tr("Устройство: ") + strDevice;
        const CZelkorDlg& engine = *m_pEngine;
        if (engine.m_portFailure != EPortFailure::kNone && engine.m_strPortFailurePort == strPort) {
            strTip += Tr("\nНе открылся: ");
            strTip += engine.PortFailureText();
        }
        pRadio->SetToolTip(FromUtf8(strTip));
    }
}

void CZelkorWindow::BindCombo(int nId, Handler pfnSelChange, Handler pfnEditChange, Handler pfnCloseUp) {
    m_closeUpHandlers[nId] = pfnCloseUp;
    WithCombo(Control(nId), [&](auto* pCombo) {
        pCombo->Bind(wxEVT_COMBOBOX, [this, nId, pCombo, pfnSelChange](wxCommandEvent&) {
            if (m_nQuietCombo)
                return;
            // An item picked from the list replaces what was typed.
            if (pCombo->GetSelection() != wxNOT_FOUND)
                m_typedSel.erase(nId);
            Run(pfnSelChange);
        });
        // The edit field also changes when an item is picked from the list; only typing counts.
        // The test runs after the toolkit has settled the selection of a pick.
        pCombo->Bind(wxEVT_TEXT, [this, nId, pCombo, pfnEditChange](wxCommandEvent&) {
            if (m_nQuietCombo)
                return;
            CallAfter([this, nId, pCombo, pfnEditChange] {
                const int nSel = pCombo->GetSelection();
                if (nSel != wxNOT_FOUND && pCombo->GetValue() == pCombo->GetString(nSel))
                    return;
                // The toolkit drops the selection of typed text. The first item that starts with it
                // becomes the selection instead, as in a list that follows the typing.
                const wxString strTyped = pCombo->GetValue().Lower();
                int nMatch = -1;
                for (unsigned i = 0; nMatch < 0 && !strTyped.empty() && i < pCombo->GetCount(); ++i)
                    if (pCombo->GetString(i).Lower().StartsWith(strTyped))
                        nMatch = static_cast<int>(i);
                m_typedSel[nId] = nMatch;
                Run(pfnEditChange);
            });
        });
        // A list opened by the user after typing shows the item that followed the text.
        pCombo->Bind(wxEVT_COMBOBOX_DROPDOWN, [this, nId, pCombo](wxCommandEvent& event) {
            event.Skip();
            auto it = m_typedSel.find(nId);
            if (it == m_typedSel.end())
                return;
            const int nMatch = it->second;
            m_typedSel.erase(it);
            if (nMatch >= 0) {
                ++m_nQuietCombo;
                pCombo->SetSelection(nMatch);
                --m_nQuietCombo;
            }
        });
        // The list closes before the toolkit has settled the selection: handle it afterwards.
        pCombo->Bind(wxEVT_COMBOBOX_CLOSEUP, [this, pfnCloseUp](wxCommandEvent&) {
            if (!m_nQuietCombo)
                CallAfter([this, pfnCloseUp] { Run(pfnCloseUp); });
        });
        // Typed text is taken when the field is left, as a dropped list closes then.
        pCombo->Bind(wxEVT_KILL_FOCUS, [this, nId](wxFocusEvent& event) {
            event.Skip();
            if (m_typedSel.count(nId))
                CallAfter([this, nId] { TakeTypedChoice(nId); });
        });
    });
}

bool CZelkorWindow::TakeTypedChoice(int nId) {
    if (!m_typedSel.count(nId))
        return false;
    Run(m_closeUpHandlers[nId]);
    return true;
}

int CZelkorWindow::ComboId(wxWindow* pWindow) const {
    for (; pWindow && !pWindow->IsTopLevel(); pWindow = pWindow->GetParent())
        for (int nId : {IDC_CHIP_COMBO, IDC_VDD_COMBO})
            if (pWindow == Control(nId))
                return nId;
    return 0;
}

void CZelkorWindow::BindMotion(wxWindow* pWindow) {
    pWindow->Bind(wxEVT_MOTION, [this, pWindow](wxMouseEvent& event) {
        OnSetCursor(pWindow);
        event.Skip();
    });
    for (wxWindow* pChild : pWindow->GetChildren())
        if (!pChild->IsTopLevel())
            BindMotion(pChild);
}

void CZelkorWindow::Run(Handler pfn) {
    // Nothing starts inside a running handler, and nothing is kept for later: what the user did
    // meanwhile was not meant for the window as it will be afterwards.
    if (m_bEnded || m_nBusy)
        return;
    ++m_nBusy;
    (m_pEngine.get()->*pfn)();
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

void CZelkorWindow::OnSetCursor(wxWindow* pUnder) {
    // "Read" keeps its state while it has the keyboard focus and the cursor is over it.
    if (CPictureButton* pRead = PictureButton(IDC_READ)) {
        if (pUnder == pRead) {
            if (FindFocus() != pRead)
                pRead->SetPushedState(true);
        } else {
            pRead->SetPushedState(false);
        }
    }
    for (const COperation& row : Operations())
        if (CPictureButton* p = PictureButton(row.nControlId); p && row.nControlId != IDC_READ)
            p->SetPushedState(pUnder == p);
}

void CZelkorWindow::OnClose(wxCloseEvent& event) {
    if (m_nBusy && event.CanVeto()) {
        // The operation ends first; the window closes right after it.
        m_bCloseRequested = true;
        event.Veto();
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

template <class TDialog> int CZelkorWindow::ShowModalCounted(TDialog& dlg) {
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

void CZelkorWindow::ShowAbout() {
    CAboutWindow about(this);
    ShowModalCounted(about);
}

void CZelkorWindow::ShowHexConfig() {
    if (m_nBusy)
        return;
    std::vector<CConfigLine> lines;
    const EConfigDecode result = m_pEngine->DecodeHexFileConfig(lines);
    const WORD nChip = m_pEngine->m_nChipIndex;
    const std::string strChip = nChip < kChipCount ? ChipRow(nChip).pszName : "";
    std::string strText;
    switch (result) {
    case EConfigDecode::kDecoded: {
        CConfigWindow dlg(this, FromUtf8("Configuration of the HEX file: " + strChip), lines);
        ShowModalCounted(dlg);
        return;
    }
    case EConfigDecode::kNoTable:
        strText = nChip < kChipCount ? NoConfigTableReason(nChip) + "." : Tr("Укажите тип микроконтролера!");
        break;
    case EConfigDecode::kNoConfigInFile:
        strText = "The HEX file holds no configuration word of " + strChip + ".";
        break;
    case EConfigDecode::kBadFile:
        strText =
            "The HEX file cannot be read, or is not an Intel HEX file:\n" + GetControlText(IDC_HEX_EDIT);
        break;
    }
    wxMessageDialog box(this, FromUtf8(strText), wxTheApp->GetAppName(), wxOK | wxICON_INFORMATION);
    ShowModalCounted(box);
}

void CZelkorWindow::ShowHelp() {
    if (!m_pHelp) {
        m_pHelp = new CHelpWindow(this, [this] { ShowAbout(); });
        m_pHelp->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == m_pHelp)
                m_pHelp = nullptr;
            event.Skip();
        });
    }
    m_pHelp->Show();
    m_pHelp->Raise();
}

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
    wxMessageDialog box(this, FromUtf8(strText), wxTheApp->GetAppName(), nStyle);
    return ShowModalCounted(box) == wxID_OK ? kAnswerOk : kAnswerCancel;
}

void CZelkorWindow::ShowStatusText(const std::string& strText) {
    m_pStatusText->SetLabelText(FromUtf8(strText)); // no mnemonics: "&" stays as it is
    m_pStatusText->Wrap(m_pStatusText->GetSize().GetWidth());
    m_pStatusText->Show();
    // Painted at once: an operation does not return to the event loop until it ends.
    m_llLastPaint = 0;
    KeepPainting();
}

void CZelkorWindow::ClearStatusText() {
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
    WithCombo(Control(nId), [&](auto* p) {
        if (!p->IsShownOnScreen())
            return;
        // While the user types, the GTK list would take the keyboard from the field and lose the
        // next keys; the selection follows the typed text instead (see BindCombo).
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
    wxFileDialog dlg(this, wxFileSelectorPromptStr, "", "",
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
