#include "gui/SmallDialogs.h"

#include "app/Translate.h"

#include "gui/Pictures.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

#include <cstddef>

extern const unsigned char kZelkorHelpRu[];
extern const std::size_t kZelkorHelpRu_size;
extern const unsigned char kZelkorHelpEn[];
extern const std::size_t kZelkorHelpEn_size;

namespace {

// Layout sizes are client sizes in dialog units.
void LoadLayout(wxDialog* pDialog, wxWindow* pParent, const char* pszName, wxSize sizeDialogUnits) {
    wxXmlResource::Get()->LoadDialog(pDialog, pParent, pszName);
    pDialog->SetClientSize(pDialog->ConvertDialogToPixels(sizeDialogUnits));
    pDialog->CentreOnParent();
    // The dialog opens with the keyboard on its first control, the button; the toolkit would
    // choose the first check box.
    if (wxWindow* pOk = pDialog->FindWindow(wxID_OK))
        pDialog->Bind(wxEVT_INIT_DIALOG, [pOk](wxInitDialogEvent& event) {
            event.Skip();
            pOk->SetFocus();
        });
}

// These dialogs have no Cancel button for Esc to press: Esc cancels as the close box does.
void CancelOnEscape(wxDialog* pDialog) {
    pDialog->Bind(wxEVT_CHAR_HOOK, [pDialog](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && pDialog->IsModal())
            pDialog->EndModal(wxID_CANCEL);
        else
            event.Skip();
    });
}

template <class T> T* Find(wxWindow* pParent, const char* pszName) {
    return XRCCTRL(*pParent, pszName, T);
}

} // namespace

CAboutWindow::CAboutWindow(wxWindow* pParent) {
    LoadLayout(this, pParent, "IDD_ABOUTBOX", wxSize(235, 55));
    if (auto* pIcon = Find<wxStaticBitmap>(this, "IDC_ABOUT_ICON"))
        pIcon->SetBitmap(wxBitmap(LoadAppIcon()));
    SetEscapeId(wxID_OK);
}

CEraseOptionsWindow::CEraseOptionsWindow(wxWindow* pParent) {
    LoadLayout(this, pParent, "IDD_ERASE_OPTIONS", wxSize(160, 138));
    const char* const names[9] = {"IDC_BOOTBLOCK", "IDC_PANEL1", "IDC_PANEL2", "IDC_PANEL3", "IDC_PANEL4",
                                  "IDC_PANEL5",    "IDC_PANEL6", "IDC_PANEL7", "IDC_PANEL8"};
    for (int i = 0; i < 9; ++i)
        m_boxes[i] = Find<wxCheckBox>(this, names[i]);
    // OK is the only button: Esc and the close box cancel.
    SetEscapeId(wxID_CANCEL);
    SetAffirmativeId(wxID_OK);
    CancelOnEscape(this);
}

void CEraseOptionsWindow::CopyTo(CEraseOptionsDlg& dlg) const {
    int* const flags[9] = {&dlg.m_bEraseBoot,   &dlg.m_bErasePanel1, &dlg.m_bErasePanel2,
                           &dlg.m_bErasePanel3, &dlg.m_bErasePanel4, &dlg.m_bErasePanel5,
                           &dlg.m_bErasePanel6, &dlg.m_bErasePanel7, &dlg.m_bErasePanel8};
    for (int i = 0; i < 9; ++i)
        *flags[i] = m_boxes[i] && m_boxes[i]->GetValue() ? 1 : 0;
}

CSpiStatusWindow::CSpiStatusWindow(wxWindow* pParent) {
    LoadLayout(this, pParent, "IDD_SPI_STATUS", wxSize(186, 76));
    m_pWpen = Find<wxCheckBox>(this, "IDC_WPEN");
    m_pBp1 = Find<wxCheckBox>(this, "IDC_BP1");
    m_pBp0 = Find<wxCheckBox>(this, "IDC_BP0");
    SetEscapeId(wxID_CANCEL);
    SetAffirmativeId(wxID_OK);
    CancelOnEscape(this);
}

void CSpiStatusWindow::CopyTo(CSpiStatusDlg& dlg) const {
    dlg.m_bWpen = m_pWpen->GetValue() ? 1 : 0;
    dlg.m_bBp1 = m_pBp1->GetValue() ? 1 : 0;
    dlg.m_bBp0 = m_pBp0->GetValue() ? 1 : 0;
}

CHelpWindow::CHelpWindow(wxWindow* pParent, std::function<void()> onAbout)
    : wxFrame(pParent, wxID_ANY, wxString::FromUTF8(Tr("Программатор Зелкор — справка")), wxDefaultPosition,
              wxSize(640, 560), wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
    // Floating on the main window keeps it above that window with window managers that keep a
    // dialog above its application's other windows.
    SetIcon(LoadAppIcon());
    // Its keys are its own: none reaches the main window, where Esc and Enter end the program.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Close();
        else
            event.Skip();
    });
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pHtml = new wxHtmlWindow(this, wxID_ANY);
    // The page in the language of the window's texts.
    const bool bEnglish = CurrentLanguage() == kLangEnglish;
    m_pHtml->SetPage(
        wxString::FromUTF8(reinterpret_cast<const char*>(bEnglish ? kZelkorHelpEn : kZelkorHelpRu),
                           bEnglish ? kZelkorHelpEn_size : kZelkorHelpRu_size));
    pSizer->Add(m_pHtml, 1, wxEXPAND);
    // GTK gives the window no system menu, so the About box is reached from here and from the main
    // window's context menu.
    auto* pAbout = new wxButton(this, wxID_ANY, "&About Zelkor...");
    pAbout->Bind(wxEVT_BUTTON, [onAbout](wxCommandEvent&) { onAbout(); });
    pSizer->Add(pAbout, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizer(pSizer);
}

wxString CHelpWindow::PageTitle() const {
    return m_pHtml->GetOpenedPageTitle();
}
