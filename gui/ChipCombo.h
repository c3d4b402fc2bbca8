// The chip-type combo: an edit field over a list of the layout's height with a vertical scroll bar,
// which the mouse wheel scrolls. The toolkit's own combo box would show the 170 names as a menu as
// tall as the screen, with scroll arrows only.
#pragma once

#include <wx/odcombo.h>

class wxScrollBar;

class CChipCombo : public wxOwnerDrawnComboBox {
public:
    CChipCombo() = default;
    ~CChipCombo() override;

    // Height of the dropped list in the window's dialog units: the height of the combo in the
    // window's layout.
    static constexpr int kListHeightDu = 84;

    // Pixel height of the dropped list, borders included.
    int ListHeight() const;
    // The dropped list's scroll bar (nullptr before the list is first made).
    wxScrollBar* ListScrollBar();
    // The first item whose name starts with strText, not minding case; -1 for none or empty text.
    int FindPrefix(const wxString& strText) const;

protected:
    void DoSetPopupControl(wxComboPopup* pPopup) override;

private:
    void OnText(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    bool m_bBound = false;

    wxDECLARE_DYNAMIC_CLASS(CChipCombo);
};
