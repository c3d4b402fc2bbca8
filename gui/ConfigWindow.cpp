/*
 * Builds a dialog that shows configuration lines as a four-column table, all in its constructor.
 * The rows are filled first, then the columns are measured against them, and the sum of the widths
 * sets the table's minimum size, from which the sizer fits the dialog. The lines are read only
 * during construction, so the dialog keeps no reference to them.
 */
#include "gui/ConfigWindow.h"

#include "app/MenuTexts.h"
#include "app/Translate.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

wxString Utf8Text(const std::string& str) {
    return wxString::FromUTF8(str.data(), str.size());
}

} // namespace

CConfigWindow::CConfigWindow(wxWindow* pParent, const wxString& strTitle,
                             const std::vector<CConfigLine>& lines)
    : wxDialog(pParent, wxID_ANY, strTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_pTable = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    const char* const headers[] = {TR_NOOP("слово"), TR_NOOP("параметр"), TR_NOOP("значение"),
                                   TR_NOOP("описание")};
    for (int i = 0; i < 4; ++i)
        m_pTable->AppendColumn(Utf8Text(Tr(headers[i])));
    long nRow = 0;
    for (const CConfigLine& line : lines) {
        const std::array<std::string, 4> cells = ConfigLineCells(line, HexConfigMissingText());
        // InsertItem makes the row with its first cell; the other three go in by the index it
        // returns, so the row must exist first.
        const long nItem = m_pTable->InsertItem(nRow++, Utf8Text(cells[0]));
        for (int i = 1; i < 4; ++i)
            m_pTable->SetItem(nItem, i, Utf8Text(cells[static_cast<size_t>(i)]));
    }
    // Each column as wide as the wider of its header and its longest cell; the table wide enough
    // for the longest description, within reason; the dialog can be resized.
    int nWidth = 0;
    for (int i = 0; i < 4; ++i) {
        // The header is measured first because sizing to the cells overwrites the width: a header
        // of 80 pixels over cells of 50 sets the column back to 80. Without rows the header's
        // width stands.
        m_pTable->SetColumnWidth(i, wxLIST_AUTOSIZE_USEHEADER);
        const int nHeader = m_pTable->GetColumnWidth(i);
        if (!lines.empty()) {
            m_pTable->SetColumnWidth(i, wxLIST_AUTOSIZE);
            if (m_pTable->GetColumnWidth(i) < nHeader)
                m_pTable->SetColumnWidth(i, nHeader);
        }
        nWidth += m_pTable->GetColumnWidth(i);
    }
    const wxSize sizeMax = ConvertDialogToPixels(wxSize(560, 150));
    // The extra fortieth leaves slack beside the columns. With sizeMax.x at 1120 pixels it is 28:
    // columns of 900 ask for 928, while columns of 1200 are held at 1120.
    m_pTable->SetMinSize(wxSize(std::min(nWidth + sizeMax.x / 40, sizeMax.x), sizeMax.y));

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pTable, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
    auto* pClose = new wxButton(this, wxID_CLOSE);
    pSizer->Add(pClose, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM,
                ConvertDialogToPixels(wxSize(7, 0)).x);
    SetSizerAndFit(pSizer);
    // With both ids on the Close button, wxDialog itself ends the dialog on a click or Esc, so no
    // handler is bound here.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);
    pClose->SetDefault();
    CentreOnParent();
}
