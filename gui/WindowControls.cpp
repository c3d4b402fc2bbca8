// The main window's controls: each forwards its notifications to the engine's handler, the combos
// follow what is typed, and the picture buttons show the hover effect.
#include "gui/ZelkorWindow.h"

#include "app/ControlIds.h"
#include "app/Operations.h"
#include "gui/ChipCombo.h"
#include "gui/PictureButton.h"
#include "gui/WindowText.h"

#include <memory>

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
    for (const COperation& row : WindowOperations())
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
    BindContextMenu();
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
            // The arrow keys step through the closed chip list: the erase buttons follow the chip
            // shown at once, as the list's close-up makes them.
            auto* pChips = wxDynamicCast(Control(nId), CChipCombo);
            if (pChips && !pChips->IsPopupShown() && pChips->GetSelection() != wxNOT_FOUND)
                Run(m_closeUpHandlers[nId]);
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
            if (m_nQuietCombo)
                return;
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
    // The list that typing dropped goes with the choice.
    if (auto* pChips = wxDynamicCast(Control(nId), CChipCombo); pChips && pChips->IsPopupShown()) {
        ++m_nQuietCombo;
        pChips->Dismiss();
        --m_nQuietCombo;
    }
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
    for (const COperation& row : WindowOperations())
        if (CPictureButton* p = PictureButton(row.nControlId); p && row.nControlId != IDC_READ)
            p->SetPushedState(pUnder == p);
}
