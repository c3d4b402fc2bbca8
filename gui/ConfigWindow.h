// The configuration words of the HEX file by name: a small read-only dialog with the decoded table.
#pragma once

#include "chips/ConfigBits.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <vector>

class CConfigWindow : public wxDialog {
public:
    // One row per line: word (name=value), setting, option, description; a missing word reads
    // "нет в файле" (not in the file).
    CConfigWindow(wxWindow* pParent, const wxString& strTitle, const std::vector<CConfigLine>& lines);
    wxListCtrl* Table() const { return m_pTable; }

private:
    wxListCtrl* m_pTable = nullptr;
};
