// Small helpers that the files of the main window share.
#pragma once

#include "gui/ChipCombo.h"

#include <wx/combobox.h>
#include <wx/string.h>

#include <string>

inline wxString FromUtf8(const std::string& str) {
    return wxString::FromUTF8(str.data(), str.size());
}
inline std::string ToUtf8(const wxString& str) {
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
