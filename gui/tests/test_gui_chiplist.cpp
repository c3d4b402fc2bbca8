// The chip list: a dropped list of the layout's height with a scroll bar, scrolled by the wheel,
// following typed text, and picks that take effect in the order selection, then close-up.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "gui/ChipCombo.h"
#include "support/PtyPair.h"

#include <wx/msgdlg.h>
#include <wx/scrolbar.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/vlbox.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A window on a port that opens, with PIC16F84A chosen (all three erase buttons enabled) and the
// chip list dropped.
class CChipListTest : public CGuiTest {
protected:
    void SetUp() override {
        CGuiTest::SetUp();
        ASSERT_TRUE(m_pty.IsOpen());
        m_pWindow->Engine().m_mapPortDevices["COM1"] = m_pty.m_strSlavePath;
        wxTEST_DIALOG(StartShown(), wxExpectModal<wxMessageDialog>(wxID_OK));
        m_pWindow->Move(20, 20);
        m_pChips = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
        ASSERT_TRUE(m_pChips);
        m_pWindow->SetComboSel(IDC_CHIP_COMBO, 84);
        m_pWindow->Engine().OnChipCloseUp();
        ASSERT_EQ(EraseButtons(), "111");
        Settle();
        m_pChips->Popup();
        Settle();
        ASSERT_TRUE(m_pChips->IsPopupShown());
        m_pList = dynamic_cast<wxVListBox*>(m_pChips->GetPopupControl()->GetControl());
        ASSERT_TRUE(m_pList);
    }
    void TearDown() override {
        if (m_pChips && m_pChips->IsPopupShown())
            m_pChips->Dismiss();
        Pump();
        CGuiTest::TearDown();
    }
    void Settle() {
        for (int i = 0; i < 10; ++i) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void SendMouse(wxEventType type, int nRotation = 0) {
        wxMouseEvent event(type);
        event.m_x = event.m_y = 20;
        event.m_wheelRotation = nRotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.SetEventObject(m_pList);
        m_pList->GetEventHandler()->ProcessEvent(event);
    }
    std::string EraseButtons() {
        std::string str;
        for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
            str += m_pWindow->Control(nId)->IsEnabled() ? '1' : '0';
        return str;
    }

    CPtyPair m_pty;
    CChipCombo* m_pChips = nullptr;
    wxVListBox* m_pList = nullptr;
};

} // namespace

TEST_F(CChipListTest, ListHasTheLayoutsHeightAndAScrollBar) {
    const int nHeight = m_pWindow->ConvertDialogToPixels(wxSize(0, 84)).y;
    EXPECT_EQ(m_pChips->GetPopupWindow()->GetSize().y, nHeight);
    EXPECT_LT(nHeight, wxGetDisplaySize().y / 2);
    wxScrollBar* pBar = m_pChips->ListScrollBar();
    ASSERT_TRUE(pBar);
    EXPECT_TRUE(pBar->IsShownOnScreen());
    EXPECT_EQ(pBar->GetRange(), 170);
    EXPECT_GT(pBar->GetThumbSize(), 0);
    EXPECT_LT(pBar->GetThumbSize(), 170);
    // Along the list's right edge, over its whole height.
    const wxRect list = m_pList->GetClientRect();
    EXPECT_EQ(pBar->GetRect().GetRight(), list.GetRight());
    EXPECT_EQ(pBar->GetRect().height, list.height);
}

TEST_F(CChipListTest, ChipFoundByTheWheelIsTakenWhenClickedSelectionBeforeCloseUp) {
    // The list opens at the chosen PIC16F84A; the wheel goes up to the top, then four notches down.
    ASSERT_GT(m_pList->GetVisibleRowsBegin(), 0u);
    SendMouse(wxEVT_MOTION);
    for (int i = 0; i < 40; ++i)
        SendMouse(wxEVT_MOUSEWHEEL, 120);
    Settle();
    ASSERT_EQ(m_pList->GetVisibleRowsBegin(), 0u);
    for (int i = 0; i < 4; ++i)
        SendMouse(wxEVT_MOUSEWHEEL, -120);
    Settle();
    ASSERT_EQ(m_pList->GetVisibleRowsBegin(), 12u); // three rows a notch
    EXPECT_EQ(m_pChips->ListScrollBar()->GetThumbPosition(), 12);
    // A real click on PIC16C432 (13), a chip without erase buttons. Were the close-up handled
    // before the selection, the profile and the erase buttons would stay PIC16F84A's.
    const wxRect row = m_pList->GetItemRect(13);
    const wxPoint at = m_pList->ClientToScreen(row.GetTopLeft() + wxPoint(10, row.height / 2));
    const std::string strCmd =
        "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1";
    ASSERT_EQ(std::system(strCmd.c_str()), 0);
    Settle();
    EXPECT_FALSE(m_pChips->IsPopupShown());
    EXPECT_EQ(std::string(m_pChips->GetValue().utf8_str()), "PIC16C432");
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 13);
    EXPECT_EQ(m_pWindow->Engine().m_chip.nAlgorithm, 3u);
    EXPECT_EQ(EraseButtons(), "000");
}

TEST_F(CChipListTest, TypingInTheOpenListMovesItToTheChipAndEnterTakesIt) {
    wxTextCtrl* pText = m_pChips->GetTextCtrl();
    ASSERT_TRUE(pText);
    std::string strSoFar;
    for (char c : std::string("pic16f8")) {
        strSoFar += c;
        pText->SetValue(strSoFar);
        pText->SetInsertionPointEnd();
        Pump();
    }
    EXPECT_TRUE(m_pChips->IsPopupShown());
    EXPECT_EQ(m_pList->GetSelection(), 81); // PIC16F83, the first that starts so
    EXPECT_TRUE(m_pList->IsRowVisible(81));
    EXPECT_EQ(EraseButtons(), "111"); // not taken yet

    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(pText);
    enter.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    pText->GetEventHandler()->ProcessEvent(enter);
    Settle();
    ASSERT_FALSE(m_bEnded) << "Enter in the open list ended the window";
    EXPECT_FALSE(m_pChips->IsPopupShown());
    EXPECT_EQ(std::string(m_pChips->GetValue().utf8_str()), "PIC16F83");
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 81);
    EXPECT_EQ(m_pWindow->Engine().m_chip.nAlgorithm, 4u);
    EXPECT_EQ(EraseButtons(), "111");
}

// The close box with the list dropped ends the window as from anywhere else; the dropped list goes
// with it.
TEST_F(CChipListTest, CloseBoxWithTheListOpenEndsTheWindow) {
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_pWindow->GetId());
    close.SetEventObject(m_pWindow);
    close.SetCanVeto(true);
    m_pWindow->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(m_bEnded);
    m_pChips = nullptr; // gone with the window
    Settle();
}
