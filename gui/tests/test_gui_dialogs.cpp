// The erase-options and STATUS dialogs, and the About box.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "gui/SmallDialogs.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"

#include <wx/button.h>
#include <wx/testing.h>

#include <functional>

namespace {

// The buffer from utf8_str may be a temporary, so the bytes are copied into a string that outlives
// it. The Russian texts are compared in this form.
std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// Plays the user in a dialog of type T: fn ticks boxes and gives the button that closes it.
template <class T> class CExpectDialog : public wxExpectModalBase<T> {
public:
    explicit CExpectDialog(std::function<int(T*)> fn) : m_fn(std::move(fn)) {}

protected:
    int OnInvoked(T* pDlg) const override { return m_fn(pDlg); }

private:
    std::function<int(T*)> m_fn;
};

// Packs the nine flags into one number, so that a single comparison also catches a flag set by
// mistake. Bit 0 is the boot block and bit n is panel n: panel 2 alone gives 4.
int Flags(const CEraseOptionsDlg& d) {
    // The order has to match the indices of Box(), because the tests tick Box(i) and expect bit i.
    const int flags[9] = {d.m_bEraseBoot,   d.m_bErasePanel1, d.m_bErasePanel2,
                          d.m_bErasePanel3, d.m_bErasePanel4, d.m_bErasePanel5,
                          d.m_bErasePanel6, d.m_bErasePanel7, d.m_bErasePanel8};
    int nBits = 0;
    for (int i = 0; i < 9; ++i)
        nBits |= flags[i] ? 1 << i : 0;
    return nBits;
}

} // namespace

TEST_F(CGuiTest, EraseOptionsLayoutAndTexts) {
    // Built but never run as a modal dialog; the layout can be inspected without showing it.
    CEraseOptionsWindow dlg(m_pWindow);
    EXPECT_EQ(Utf8(dlg.GetTitle()), "Опции стирания ПП");
    // Sizes are given in dialog units and converted with the dialog's own font, so the check does
    // not depend on the font of the machine.
    EXPECT_EQ(dlg.GetClientSize(), dlg.ConvertDialogToPixels(wxSize(160, 138)));
    const char* const labels[9] = {"Bootblock", "Panel 1", "Panel 2", "Panel 3", "Panel 4",
                                   "Panel 5",   "Panel 6", "Panel 7", "Panel 8"};
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(dlg.Box(i), nullptr);
        EXPECT_EQ(dlg.Box(i)->GetLabel(), labels[i]);
        EXPECT_FALSE(dlg.Box(i)->GetValue());
        // The boxes stand in one column, 14 units apart: the first at 7, the last at 7 + 14 * 8 =
        // 119, inside the height of 138.
        EXPECT_EQ(dlg.Box(i)->GetPosition(), dlg.ConvertDialogToPixels(wxPoint(7, 7 + 14 * i)));
    }
    // Gives null both when no window has this id and when it is not a button, hence the check
    // before it is used.
    auto* pOk = wxDynamicCast(dlg.FindWindow(wxID_OK), wxButton);
    ASSERT_NE(pOk, nullptr);
    EXPECT_EQ(pOk->GetLabel(), "OK");
    EXPECT_EQ(dlg.GetDefaultItem(), pOk);
}

TEST_F(CGuiTest, EraseOptionsOkCopiesTheTickedBoxesCancelNothing) {
    CEraseOptionsDlg flags;
    bool bOk = false;
    wxTEST_DIALOG(bOk = m_pWindow->RunEraseOptions(flags), CExpectDialog<CEraseOptionsWindow>([](auto* p) {
                      p->Box(0)->SetValue(true); // Bootblock
                      p->Box(2)->SetValue(true); // Panel 2
                      p->Box(8)->SetValue(true); // Panel 8
                      return wxID_OK;
                  }));
    EXPECT_TRUE(bOk);
    // 1 + 4 + 256 = 261: the three ticked boxes and no other.
    EXPECT_EQ(Flags(flags), 1 << 0 | 1 << 2 | 1 << 8);

    // The next opening starts clear; Esc keeps the flags of the object as they are.
    CEraseOptionsDlg fresh;
    wxTEST_DIALOG(bOk = m_pWindow->RunEraseOptions(fresh), CExpectDialog<CEraseOptionsWindow>([](auto* p) {
                      for (int i = 0; i < 9; ++i)
                          EXPECT_FALSE(p->Box(i)->GetValue()) << i;
                      // A box is ticked before the cancel, so that flags still at zero show the
                      // tick was dropped and not just missing.
                      p->Box(1)->SetValue(true);
                      return wxID_CANCEL;
                  }));
    EXPECT_FALSE(bOk);
    EXPECT_EQ(Flags(fresh), 0);
}

TEST_F(CGuiTest, SpiStatusLayoutAndFlags) {
    {
        // The inner block destroys this dialog before the cases below open their own.
        CSpiStatusWindow dlg(m_pWindow);
        EXPECT_EQ(Utf8(dlg.GetTitle()), "Зарузка регистра STATUS");
        EXPECT_EQ(dlg.GetClientSize(), dlg.ConvertDialogToPixels(wxSize(186, 76)));
        EXPECT_EQ(Utf8(dlg.WpenBox()->GetLabel()), "Установить бит 7  WPEN");
        EXPECT_EQ(Utf8(dlg.Bp1Box()->GetLabel()), "Установить бит 3  BP1");
        EXPECT_EQ(Utf8(dlg.Bp0Box()->GetLabel()), "Установить бит 2  BP0");
        auto* pOk = wxDynamicCast(dlg.FindWindow(wxID_OK), wxButton);
        ASSERT_NE(pOk, nullptr);
        EXPECT_EQ(Utf8(pOk->GetLabel()), "Загрузить");
        EXPECT_EQ(dlg.GetDefaultItem(), pOk);
    }
    // The first three values are the ticks, the last three the flags wanted afterwards. The second
    // row ticks BP0 alone, which would reveal flags swapped with each other; the third ticks
    // everything but cancels, so all flags stay 0.
    const struct {
        bool bWpen, bBp1, bBp0;
        int nButton;
        int nWpen, nBp1, nBp0;
    } cases[] = {
        {true, true, true, wxID_OK, 1, 1, 1},
        {false, false, true, wxID_OK, 0, 0, 1},
        {true, true, true, wxID_CANCEL, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CSpiStatusDlg flags;
        wxTEST_DIALOG(m_pWindow->RunSpiStatus(flags), CExpectDialog<CSpiStatusWindow>([&c](auto* p) {
                          // Each run has to open with clear boxes, whatever the case before it
                          // ticked.
                          EXPECT_FALSE(p->WpenBox()->GetValue() || p->Bp1Box()->GetValue() ||
                                       p->Bp0Box()->GetValue());
                          p->WpenBox()->SetValue(c.bWpen);
                          p->Bp1Box()->SetValue(c.bBp1);
                          p->Bp0Box()->SetValue(c.bBp0);
                          return c.nButton;
                      }));
        EXPECT_EQ(flags.m_bWpen, c.nWpen);
        EXPECT_EQ(flags.m_bBp1, c.nBp1);
        EXPECT_EQ(flags.m_bBp0, c.nBp0);
    }
}

TEST_F(CGuiTest, AboutBox) {
    CAboutWindow about(m_pWindow);
    EXPECT_EQ(about.GetTitle(), "About Zelkor");
    // Looked up by name here and by numeric id in the next check: XRC gives a control both,
    // derived from the same resource name.
    EXPECT_NE(about.FindWindow("IDC_ABOUT_TEXT"), nullptr);
    EXPECT_EQ(about.FindWindow(wxXmlResource::GetXRCID("IDC_ABOUT_TEXT"))->GetLabel(), "Zelkor Version 1.1");
    // The instance above was only inspected; this goes through the window's own command and fails
    // if no About dialog comes up.
    wxTEST_DIALOG(m_pWindow->ShowAbout(), CExpectDialog<CAboutWindow>([](auto*) { return wxID_OK; }));
}

TEST_F(CGuiTest, HelpOpensTheRussianPageOnce) {
    StartShown();
    Button(ID_HELP)->Click();
    CHelpWindow* pHelp = m_pWindow->HelpWindow();
    ASSERT_NE(pHelp, nullptr);
    EXPECT_TRUE(pHelp->IsShown());
    EXPECT_EQ(Utf8(pHelp->GetTitle()), "Программатор Зелкор — справка");
    EXPECT_EQ(Utf8(pHelp->PageTitle()), "Программатор Зелкор — справка");
    // Clicked again while the help window is still open: the same pointer afterwards means it was
    // reused and no second one was made.
    Button(ID_HELP)->Click();
    EXPECT_EQ(m_pWindow->HelpWindow(), pHelp);
}
