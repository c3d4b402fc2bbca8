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
    // Drops the list while the edit field keeps the keyboard, its text and caret.
    void PopupKeepingKeyboard();
    // The first item whose name starts with strText, not minding case; -1 for none or empty text.
    int FindPrefix(const wxString& strText) const;

protected:
    void DoSetPopupControl(wxComboPopup* pPopup) override;
    void DoShowPopup(const wxRect& rect, int nFlags) override;

private:
    void OnText(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Closes the dropped list; the text it puts back into the field is no typing.
    void CloseList();

    bool m_bBound = false;
    bool m_bKeysToField = false; // the dropped list's keys go to the edit field
    bool m_bClosingList = false;

    wxDECLARE_DYNAMIC_CLASS(CChipCombo);
};
