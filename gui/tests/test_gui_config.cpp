// The window's "Конфигурация HEX файла..." item (configuration of the HEX file): the decoded table in a
// read-only dialog, or a box that says why there is none.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "gui/ConfigWindow.h"
#include "hex/HexRecord.h"
#include "platform/Files.h"

#include <algorithm>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <functional>

namespace {

// Picks the menu item for the HEX file's configuration and inspects the modal dialog it brings up.
// Choose sets the chip and the path, MenuItem looks up the item's id, and OnMenuChoice runs inside
// wxTEST_DIALOG, which hands the dialog to a callback and takes the callback's result as the
// user's answer. For a file with a configuration the table is compared with DecodeConfig's own
// result; in the other cases the start of the message is compared.
std::string Fixture(const char* pszName) {
    return std::string(ZELKOR_FIXTURES) + "/config/" + pszName;
}

template <class T> class CExpectDialog : public wxExpectModalBase<T> {
public:
    // The callback may capture the test's locals by reference, since wxTEST_DIALOG finishes within
    // the statement that creates this object.
    explicit CExpectDialog(std::function<int(T*)> fn) : m_fn(std::move(fn)) {}

protected:
    // The returned id becomes the result of ShowModal, and the dialog is not run for a user.
    int OnInvoked(T* pDlg) const override { return m_fn(pDlg); }

private:
    std::function<int(T*)> m_fn;
};

class CGuiConfigTest : public CGuiTest {
protected:
    // Chooses the chip and the file, then picks the menu item as a user would.
    void Choose(const char* pszChip, const std::string& strFile) {
        // The index goes straight into the engine, without passing through the chip combo box.
        m_pWindow->Engine().m_nChipIndex = static_cast<WORD>(FindChipByName(pszChip));
        m_pWindow->SetControlText(IDC_HEX_EDIT, strFile);
    }
    // Builds a new menu at each call; only the id outlives it. A label that is not in the menu
    // gives wxNOT_FOUND.
    int MenuItem() {
        wxMenu menu;
        m_pWindow->FillWindowMenu(menu);
        return menu.FindItem(wxString::FromUTF8("Конфигурация HEX файла..."));
    }
};

} // namespace

TEST_F(CGuiConfigTest, TableOfTheFileInAReadOnlyDialog) {
    Choose("PIC16F88", Fixture("pic16f88.hex"));
    std::string strHex;
    std::map<uint32_t, BYTE> bytes;
    ASSERT_TRUE(ReadWholeFile(Fixture("pic16f88.hex"), strHex) && ParseHexImage(strHex, bytes));
    std::vector<CConfigLine> expected;
    // The expected rows come from the decoder itself, so the test checks that the window shows
    // what DecodeConfig returns.
    ASSERT_EQ(DecodeConfig(FindChipByName("PIC16F88"), bytes, expected), EConfigDecode::kDecoded);
    const int nItem = MenuItem();
    ASSERT_NE(nItem, wxNOT_FOUND);

    // Set only inside the callback, so the check at the end fails if the dialog never came up and
    // the expectations never ran.
    bool bShown = false;
    wxTEST_DIALOG(
        m_pWindow->OnMenuChoice(nItem), CExpectDialog<CConfigWindow>([&](CConfigWindow* pDlg) {
            bShown = true;
            EXPECT_EQ(std::string(pDlg->GetTitle().utf8_str()), "Конфигурация HEX файла: PIC16F88");
            wxListCtrl* pTable = pDlg->Table();
            EXPECT_FALSE(pTable->HasFlag(wxLC_EDIT_LABELS));
            EXPECT_EQ(pTable->GetColumnCount(), 4);
            EXPECT_EQ(pTable->GetItemCount(), static_cast<int>(expected.size()));
            // Each column holds its header and its cells whole.
            for (int nCol = 0; nCol < 4; ++nCol) {
                wxListItem header;
                // The mask tells GetColumn which fields to fill in; the header's text is needed
                // here.
                header.SetMask(wxLIST_MASK_TEXT);
                pTable->GetColumn(nCol, header);
                // The width needed is the largest of the header's and the cells': a header of 60
                // pixels over cells of 85 and 72 needs 85.
                int nNeed = pTable->GetTextExtent(header.GetText()).x;
                for (int nRow = 0; nRow < pTable->GetItemCount(); ++nRow)
                    nNeed = std::max(nNeed, pTable->GetTextExtent(pTable->GetItemText(nRow, nCol)).x);
                EXPECT_GE(pTable->GetColumnWidth(nCol), nNeed) << std::string(header.GetText().utf8_str());
            }
            for (int nRow = 0; nRow < pTable->GetItemCount(); ++nRow) {
                // Rows are matched by position, so the table must keep the decoder's order. The
                // text passed here must also match the window's wording for a value the file
                // lacks.
                const auto cells = ConfigLineCells(expected[static_cast<size_t>(nRow)], "нет в файле");
                for (int nCol = 0; nCol < 4; ++nCol)
                    EXPECT_EQ(std::string(pTable->GetItemText(nRow, nCol).utf8_str()),
                              cells[static_cast<size_t>(nCol)])
                        << nRow << "," << nCol;
            }
            return wxID_CLOSE;
        }));
    EXPECT_TRUE(bShown);
}

TEST_F(CGuiConfigTest, BoxWhenThereIsNothingToShow) {
    // Three separate reasons for a box: the file has no configuration word, the chip has no table
    // although the file is the one decoded above, and the file does not exist.
    const struct {
        const char* pszChip;
        std::string strFile;
        const char* pszText;
    } cases[] = {
        {"PIC16F84A", Fixture("noconfig-pic16f84a.hex"), "В HEX файле нет слова конфигурации PIC16F84A."},
        {"PIC16F89", Fixture("pic16f88.hex"),
         "PIC16F89: нет таблицы конфигурации (gputils не описывает эту микросхему)."},
        {"PIC16F84A", m_temp / "none.hex", "HEX файл не читается или не является файлом Intel HEX:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszChip);
        Choose(c.pszChip, c.strFile);
        // Fresh for each case, so a text left from the case before cannot pass for this one.
        std::string strText;
        wxTEST_DIALOG(m_pWindow->OnMenuChoice(MenuItem()),
                      CExpectDialog<wxMessageDialog>([&](wxMessageDialog* p) {
                          strText = std::string(p->GetMessage().utf8_str());
                          return wxID_OK;
                      }));
        // Tests for a prefix: rfind from position 0 can match only at the start. The last case's
        // text ends in a line break, and whatever the box adds after it is left open.
        EXPECT_EQ(strText.rfind(c.pszText, 0), 0u) << strText;
    }
}
