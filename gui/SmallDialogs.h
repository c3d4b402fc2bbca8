// The small windows: About box 100, erase options 179, SPI STATUS 170, and the help page.
#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <functional>

class CEraseOptionsDlg;
class CSpiStatusDlg;

class CAboutWindow : public wxDialog {
public:
    explicit CAboutWindow(wxWindow* pParent);
};

// Every opening starts with all boxes clear; OK copies the boxes into the flags, Esc and the close
// box leave the flags as they were.
class CEraseOptionsWindow : public wxDialog {
public:
    explicit CEraseOptionsWindow(wxWindow* pParent);
    // The boxes in control order: Bootblock, Panel 1 .. Panel 8.
    wxCheckBox* Box(int nIndex) const { return m_boxes[nIndex]; }
    void CopyTo(CEraseOptionsDlg& dlg) const;

private:
    wxCheckBox* m_boxes[9] = {};
};

class CSpiStatusWindow : public wxDialog {
public:
    explicit CSpiStatusWindow(wxWindow* pParent);
    wxCheckBox* WpenBox() const { return m_pWpen; }
    wxCheckBox* Bp1Box() const { return m_pBp1; }
    wxCheckBox* Bp0Box() const { return m_pBp0; }
    void CopyTo(CSpiStatusDlg& dlg) const;

private:
    wxCheckBox* m_pWpen = nullptr;
    wxCheckBox* m_pBp1 = nullptr;
    wxCheckBox* m_pBp0 = nullptr;
};

// The help page in Russian or English, as the window speaks, shipped inside the program.
class CHelpWindow : public wxFrame {
public:
    CHelpWindow(wxWindow* pParent, std::function<void()> onAbout);
    wxString PageTitle() const;

private:
    class wxHtmlWindow* m_pHtml = nullptr;
};
