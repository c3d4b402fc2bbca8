// The main window's context menus and the boxes and dialogs they open: About, help, the HEX
// file's configuration, a device for a port, and the port buttons' tool tips.
#include "gui/ZelkorWindow.h"

#include "app/ControlIds.h"
#include "app/MenuTexts.h"
#include "app/Translate.h"
#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "gui/ConfigWindow.h"
#include "gui/PortDeviceDialog.h"
#include "gui/SmallDialogs.h"
#include "gui/WindowText.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

namespace {

// Menu choices are told apart by number alone, in OnMenuChoice, so the fixed ids must stay outside
// 101 to 104, the range that kIdAssignPort + n takes for ports 1 to 4.
const int kIdAbout = 16;
const int kIdHexConfig = 17;
// Menu items "assign a device to COMn": kIdAssignPort + n.
const int kIdAssignPort = 100;

} // namespace

void CZelkorWindow::BindContextMenu() {
    // GTK gives the window no system menu: the About box is in the window's context menu. On the
    // port group the menu also offers to assign a device to a port.
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        wxMenu menu;
        // A menu opened from the keyboard carries no mouse position; -1 then leads to the window
        // menu.
        const int nPort = event.GetPosition() == wxDefaultPosition ? -1 : PortAt(event.GetPosition());
        if (nPort >= 0)
            FillPortMenu(menu, nPort);
        else
            FillWindowMenu(menu);
        // The menu runs its own event loop, so it counts as modal: dropped files are refused
        // meanwhile and a stop request ends the program from there. The count goes down again
        // before the choice is acted on, since the dialogs count themselves in ShowModalCounted.
        ++m_nModal;
        const int nChoice = GetPopupMenuSelectionFromUser(menu);
        --m_nModal;
        OnMenuChoice(nChoice);
    });
}

// Gives 1 to 4 for a port button, 0 for the rest of the port frame and -1 elsewhere. The buttons
// are tried first, as the frame's rectangle would claim their points too. IDC_COM1 to IDC_COM4
// must be consecutive.
int CZelkorWindow::PortAt(const wxPoint& ptScreen) const {
    for (int nPort = 1; nPort <= 4; ++nPort)
        if (wxWindow* p = Control(IDC_COM1 + nPort - 1); p && p->GetScreenRect().Contains(ptScreen))
            return nPort;
    wxWindow* pFrame = FindWindow(wxXmlResource::GetXRCID("IDC_PORT_FRAME"));
    return pFrame && pFrame->GetScreenRect().Contains(ptScreen) ? 0 : -1;
}

// With 0 under the pointer all four ports are offered; with 3, just the item with id 103.
void CZelkorWindow::FillPortMenu(wxMenu& menu, int nPortUnder) {
    for (int nPort = 1; nPort <= 4; ++nPort)
        if (nPortUnder == 0 || nPortUnder == nPort)
            menu.Append(kIdAssignPort + nPort, FromUtf8(AssignPortMenuText(nPort)));
    menu.AppendSeparator();
    menu.Append(kIdAbout, kMenuAbout);
}

void CZelkorWindow::FillWindowMenu(wxMenu& menu) {
    menu.Append(kIdHexConfig, FromUtf8(HexConfigMenuText()));
    menu.AppendSeparator();
    menu.Append(kIdAbout, kMenuAbout);
}

// A menu closed without a choice gives an id that matches no branch, so nothing happens. Id 103
// becomes port 103 - 100 = 3.
void CZelkorWindow::OnMenuChoice(int nChoice) {
    if (nChoice == kIdAbout)
        ShowAbout();
    else if (nChoice == kIdHexConfig)
        ShowHexConfig();
    else if (nChoice > kIdAssignPort && nChoice <= kIdAssignPort + 4)
        ChoosePortDevice(nChoice - kIdAssignPort);
}

void CZelkorWindow::ChoosePortDevice(int nPort) {
    // The context menu is not blocked while a handler runs, so the busy state is checked here.
    if (m_nBusy || nPort < 1 || nPort > 4)
        return;
    const std::string strPort = "COM" + std::to_string(nPort);
    CPortDeviceWindow dlg(this, nPort, m_pEngine->ResolvePortDevice(strPort), m_listDevices());
    if (ShowModalCounted(dlg) != wxID_OK || dlg.ChosenPath().empty())
        return;
    const std::string strDevice = dlg.ChosenPath();
    // While this count is up, Run starts no handler and OnClose only notes the request in
    // m_bCloseRequested. EndBusy has to come before the Close below, which would otherwise be
    // vetoed again.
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
        // The failure is added to the tip of the port it happened on, not to the others.
        if (engine.m_portFailure != EPortFailure::kNone && engine.m_strPortFailurePort == strPort) {
            strTip += Tr("\nНе открылся: ");
            strTip += engine.PortFailureText();
        }
        pRadio->SetToolTip(FromUtf8(strTip));
    }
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
    // An index outside the catalogue gives an empty name instead of a row lookup.
    const std::string strChip = nChip < kChipCount ? ChipRow(nChip).pszName : "";
    if (result == EConfigDecode::kDecoded) {
        CConfigWindow dlg(this, FromUtf8(HexConfigTitle(strChip)), lines);
        ShowModalCounted(dlg);
        return;
    }
    const std::string strText = HexConfigResultText(result, nChip, GetControlText(IDC_HEX_EDIT));
    wxMessageDialog box(this, FromUtf8(strText), wxTheApp->GetAppDisplayName(), wxOK | wxICON_INFORMATION);
    ShowModalCounted(box);
}

void CZelkorWindow::ShowHelp() {
    if (!m_pHelp) {
        m_pHelp = new CHelpWindow(this, [this] { ShowAbout(); });
        m_pHelp->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            // Destroy events of child windows travel up to their parents, so without this check a
            // vanishing child would clear the pointer while the help window still exists. Once
            // cleared, the next ShowHelp builds a new window.
            if (event.GetEventObject() == m_pHelp)
                m_pHelp = nullptr;
            event.Skip();
        });
    }
    m_pHelp->Show();
    m_pHelp->Raise();
}
