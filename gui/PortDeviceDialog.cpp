/*
 * Lets the user pick a serial device from a list or type its path, with the text field as the one
 * place the result is read from. A pick in the list only copies that device's path into the field,
 * and ChosenPath reads the field back.
 */
#include "gui/PortDeviceDialog.h"

#include "app/MenuTexts.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

wxString FromUtf8(const std::string& str) {
    return wxString::FromUTF8(str.data(), str.size());
}

} // namespace

// The devices are moved into the dialog because the list's handler looks them up long after the
// constructor has returned.
CPortDeviceWindow::CPortDeviceWindow(wxWindow* pParent, int nPort, const std::string& strCurrent,
                                     std::vector<CSerialDeviceInfo> devices)
    : wxDialog(pParent, wxID_ANY, FromUtf8(PortDeviceTitle(nPort)), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_devices(std::move(devices)) {
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(new wxStaticText(this, wxID_ANY, FromUtf8(PortDeviceListLabel())), 0, wxALL, 6);
    // The list has no sorting style, so row n stays the description of m_devices[n]; the selection
    // handler relies on that to get from a row to its path.
    m_pList = new wxListBox(this, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(260, 70)));
    for (const CSerialDeviceInfo& info : m_devices)
        m_pList->Append(FromUtf8(DescribeSerialDevice(info)));
    pSizer->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    pSizer->Add(new wxStaticText(this, wxID_ANY, FromUtf8(PortDevicePathLabel())), 0, wxALL, 6);
    m_pPath = new wxTextCtrl(this, wxID_ANY, FromUtf8(strCurrent));
    pSizer->Add(m_pPath, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    pSizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(pSizer);

    // A device picked in the list goes into the path, where it can still be changed.
    m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        // The index is -1 when nothing is selected, hence the range test before the cast to
        // size_t.
        const int nSel = event.GetSelection();
        if (nSel >= 0 && nSel < static_cast<int>(m_devices.size()))
            m_pPath->ChangeValue(FromUtf8(m_devices[static_cast<size_t>(nSel)].strPath));
    });
    // A double click copies nothing itself, as the selection event does that; it accepts what the
    // field holds, and with an empty field the dialog stays open.
    m_pList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        if (!ChosenPath().empty())
            EndModal(wxID_OK);
    });
    m_pPath->SetFocus();
}

// A field of blanks gives an empty string, which the double-click handler tests for.
std::string CPortDeviceWindow::ChosenPath() const {
    // The buffer may point into the string: the string must outlive it.
    const wxString strPath = m_pPath->GetValue().Strip(wxString::both);
    const wxScopedCharBuffer buf = strPath.utf8_str();
    return std::string(buf.data(), buf.length());
}
