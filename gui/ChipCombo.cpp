#include "gui/ChipCombo.h"

#include "gui/NativeLook.h"

#include <wx/scrolbar.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// The list of the chip combo: exactly the height asked for, even when that cuts the last visible
// row, so that the dropped list covers the layout's rectangle as the template has it. GTK draws the
// list's own scroll bar as an overlay that shows only while the pointer moves over it, so the list
// carries a scroll bar control of its own along its right edge.
class CChipList : public wxVListBoxComboPopup {
public:
    bool Create(wxWindow* pParent) override {
        if (!wxVListBoxComboPopup::Create(pParent))
            return false;
        m_pScrollBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            PlaceScrollBar();
        });
        Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            event.Skip();
            UpdateScrollBar();
        });
        Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
            if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() == 0)
                return;
            ScrollRows(-event.GetWheelRotation() / event.GetWheelDelta() * event.GetLinesPerAction());
            UpdateScrollBar();
        });
        m_pScrollBar->Bind(wxEVT_SCROLL_THUMBTRACK, &CChipList::OnScrollBar, this);
        m_pScrollBar->Bind(wxEVT_SCROLL_CHANGED, &CChipList::OnScrollBar, this);
        m_pScrollBar->Bind(wxEVT_SCROLL_LINEUP, &CChipList::OnScrollBar, this);
        m_pScrollBar->Bind(wxEVT_SCROLL_LINEDOWN, &CChipList::OnScrollBar, this);
        m_pScrollBar->Bind(wxEVT_SCROLL_PAGEUP, &CChipList::OnScrollBar, this);
        m_pScrollBar->Bind(wxEVT_SCROLL_PAGEDOWN, &CChipList::OnScrollBar, this);
        return true;
    }
    wxSize GetAdjustedSize(int nMinWidth, int nPrefHeight, int nMaxHeight) override {
        const wxSize size = wxVListBoxComboPopup::GetAdjustedSize(nMinWidth, nPrefHeight, nMaxHeight);
        if (nPrefHeight <= 0 || GetCount() == 0)
            return size;
        // Where the screen has less room the toolkit's limit wins.
        return wxSize(size.x, nMaxHeight > 0 && nPrefHeight > nMaxHeight ? size.y : nPrefHeight);
    }
    wxScrollBar* ScrollBar() const { return m_pScrollBar; }

private:
    void PlaceScrollBar() {
        const wxSize client = GetClientSize();
        const int nWidth = m_pScrollBar->GetBestSize().x;
        m_pScrollBar->SetSize(client.x - nWidth, 0, nWidth, client.y);
        UpdateScrollBar();
    }
    void UpdateScrollBar() {
        const int nRows = static_cast<int>(GetItemCount());
        const int nFirst = static_cast<int>(GetVisibleRowsBegin());
        const int nShown = std::max(1, static_cast<int>(GetVisibleRowsEnd()) - nFirst);
        if (m_pScrollBar->GetThumbPosition() != nFirst || m_pScrollBar->GetRange() != nRows ||
            m_pScrollBar->GetThumbSize() != nShown)
            m_pScrollBar->SetScrollbar(nFirst, nShown, nRows, nShown);
    }
    void OnScrollBar(wxScrollEvent& event) {
        ScrollToRow(static_cast<size_t>(std::max(0, event.GetPosition())));
    }

    wxScrollBar* m_pScrollBar = nullptr;
};

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CChipCombo, wxOwnerDrawnComboBox);

CChipCombo::~CChipCombo() {
    // The base's destructor closes a dropped list, and closing it rewrites the edit field: this
    // class's handlers would then run on an object that is half gone. They go first, and the list
    // closes while the object is whole.
    if (m_bBound) {
        if (wxTextCtrl* pText = GetTextCtrl())
            pText->Unbind(wxEVT_TEXT, &CChipCombo::OnText, this);
        Unbind(wxEVT_CHAR_HOOK, &CChipCombo::OnCharHook, this);
    }
    if (IsPopupShown())
        Dismiss();
}

int CChipCombo::ListHeight() const {
    const wxWindow* pParent = GetParent() ? GetParent() : this;
    return pParent->ConvertDialogToPixels(wxSize(0, kListHeightDu)).y;
}

wxScrollBar* CChipCombo::ListScrollBar() {
    auto* pList = dynamic_cast<CChipList*>(GetPopupControl());
    return pList ? pList->ScrollBar() : nullptr;
}

int CChipCombo::FindPrefix(const wxString& strText) const {
    if (strText.empty())
        return -1;
    const wxString strLower = strText.Lower();
    for (unsigned i = 0; i < GetCount(); ++i)
        if (GetString(i).Lower().StartsWith(strLower))
            return static_cast<int>(i);
    return -1;
}

void CChipCombo::PopupKeepingKeyboard() {
    wxTextCtrl* pText = GetTextCtrl();
    const long nCaret = pText ? pText->GetInsertionPoint() : 0;
    Popup();
    if (!pText)
        return;
    pText->SetInsertionPoint(nCaret);
}

void CChipCombo::DoShowPopup(const wxRect& rect, int nFlags) {
    wxOwnerDrawnComboBox::DoShowPopup(rect, nFlags);
    // Typing goes on into the field while the list is dropped; the list follows the text.
    if (!m_bKeysToField && GetPopupWindow() && GetTextCtrl()) {
        m_bKeysToField = true;
        SendPopupKeysToField(GetPopupWindow(), GetTextCtrl());
    }
}

void CChipCombo::DoSetPopupControl(wxComboPopup* pPopup) {
    // The owner-drawn base asks for its list with no popup given.
    wxOwnerDrawnComboBox::DoSetPopupControl(pPopup ? pPopup : new CChipList);
    SetPopupMaxHeight(ListHeight());
    if (!m_bBound) {
        m_bBound = true;
        // On the edit field itself: it sees the typing before any handler of the combo.
        if (wxTextCtrl* pText = GetTextCtrl())
            pText->Bind(wxEVT_TEXT, &CChipCombo::OnText, this);
        Bind(wxEVT_CHAR_HOOK, &CChipCombo::OnCharHook, this);
    }
}

void CChipCombo::OnText(wxCommandEvent& event) {
    // Closing the list puts the field's text back: no typing, so nobody else hears of it.
    if (m_bClosingList)
        return;
    event.Skip();
    auto* pList = dynamic_cast<wxVListBoxComboPopup*>(GetPopupControl());
    if (!pList)
        return;
    // Typed text that is not the selected item's drops the selection, as the toolkit's combo box
    // does; a pick from the list sets its selection after its text.
    const int nSel = GetSelection();
    if (nSel != wxNOT_FOUND && GetValue() != GetString(nSel))
        pList->SetSelection(wxNOT_FOUND);
    // Text typed while the list is open moves the list to the first chip that starts with it;
    // the choice itself is taken as for typing with the list closed.
    if (!IsPopupShown())
        return;
    const int nMatch = FindPrefix(GetValue());
    pList->wxVListBox::SetSelection(nMatch);
    if (nMatch >= 0)
        pList->ScrollToRow(nMatch);
    pList->Refresh();
}

void CChipCombo::CloseList() {
    m_bClosingList = true;
    Dismiss();
    m_bClosingList = false;
}

void CChipCombo::OnCharHook(wxKeyEvent& event) {
    // Enter and Esc with the list open close the list, which leaves the highlighted chip chosen
    // (the list's highlight is its selection, as the arrow keys and the typing moved it); they do
    // not reach the window, where they would end the program.
    const int nKey = event.GetKeyCode();
    if (IsPopupShown() && (nKey == WXK_RETURN || nKey == WXK_NUMPAD_ENTER || nKey == WXK_ESCAPE)) {
        auto* pList = dynamic_cast<wxVListBoxComboPopup*>(GetPopupControl());
        const int nPick = pList ? pList->wxVListBox::GetSelection() : wxNOT_FOUND;
        if (nPick != wxNOT_FOUND && nPick != GetSelection()) {
            CloseList();
            SetSelection(nPick);
            wxCommandEvent picked(wxEVT_COMBOBOX, GetId());
            picked.SetEventObject(this);
            picked.SetInt(nPick);
            picked.SetString(GetString(nPick));
            ProcessWindowEvent(picked);
        } else {
            CloseList();
        }
        return;
    }
    event.Skip();
}
