// Typing into the combo boxes' edit fields: the list stays closed, the first item that starts with the
// typed text follows it, and the choice is taken when the list closes, on Enter or when the field
// loses the focus.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "gui/ChipCombo.h"
#include "support/PtyPair.h"

#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// Records the texts of the boxes it answers with OK.
class CRecordBox : public wxExpectModalBase<wxMessageDialog, CRecordBox> {
public:
    explicit CRecordBox(std::vector<std::string>* pTexts) : m_pTexts(pTexts) {}

protected:
    int OnInvoked(wxMessageDialog* pDlg) const override {
        m_pTexts->push_back(Utf8(pDlg->GetMessage()));
        return wxID_OK;
    }

private:
    std::vector<std::string>* m_pTexts;
};

// A window on a port that opens, with PIC16F84A chosen (all three erase buttons enabled).
class CGuiComboTest : public CGuiTest {
protected:
    void SetUp() override {
        CGuiTest::SetUp();
        ASSERT_TRUE(m_pty.IsOpen());
        m_pWindow->Engine().m_mapPortDevices["COM1"] = m_pty.m_strSlavePath;
        // Typing is played with SetValue here, which a dropped list does not survive; the dropped
        // list under real keys is tested from outside (test_gui_outside.cpp).
        m_pWindow->m_bDropListOnTyping = false;
        wxTEST_DIALOG(StartShown(), wxExpectModal<wxMessageDialog>(wxID_OK));
        m_pChips = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
        m_pVdd = wxDynamicCast(m_pWindow->Control(IDC_VDD_COMBO), wxComboBox);
        ASSERT_TRUE(m_pChips && m_pVdd);
        m_pWindow->SetComboSel(IDC_CHIP_COMBO, 84);
        m_pWindow->Engine().OnChipCloseUp();
        for (wxWindow* p : {static_cast<wxWindow*>(m_pChips), static_cast<wxWindow*>(m_pVdd)})
            p->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
                ++m_nDropDowns;
                event.Skip();
            });
    }
    // Types the text one character at a time, as the toolkit reports keys in an edit field.
    template <class TCombo> void Type(TCombo* pCombo, const std::string& strText) {
        pCombo->SetFocus();
        pCombo->ChangeValue("");
        std::string strSoFar;
        for (char c : strText) {
            strSoFar += c;
            pCombo->SetValue(strSoFar);
            pCombo->SetInsertionPointEnd();
            Pump();
        }
    }
    template <class TCombo> void PressEnter(TCombo* pCombo) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(pCombo);
        m_pWindow->GetEventHandler()->ProcessEvent(key);
        Pump();
    }
    template <class TCombo> void LoseFocus(TCombo* pCombo) {
        wxFocusEvent focus(wxEVT_KILL_FOCUS, pCombo->GetId());
        focus.SetEventObject(pCombo);
        pCombo->GetEventHandler()->ProcessEvent(focus);
        Pump();
    }
    template <class TCombo> void OpenList(TCombo* pCombo) {
        wxCommandEvent dropDown(wxEVT_COMBOBOX_DROPDOWN, pCombo->GetId());
        dropDown.SetEventObject(pCombo);
        pCombo->GetEventHandler()->ProcessEvent(dropDown);
        Pump();
    }
    template <class TCombo> void CloseList(TCombo* pCombo) {
        wxCommandEvent closeUp(wxEVT_COMBOBOX_CLOSEUP, pCombo->GetId());
        closeUp.SetEventObject(pCombo);
        pCombo->GetEventHandler()->ProcessEvent(closeUp);
        Pump();
    }
    std::string EraseButtons() {
        std::string str;
        for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
            str += m_pWindow->Control(nId)->IsEnabled() ? '1' : '0';
        return str;
    }

    CPtyPair m_pty;
    CChipCombo* m_pChips = nullptr;
    wxComboBox* m_pVdd = nullptr;
    int m_nDropDowns = 0;
};

} // namespace

TEST_F(CGuiComboTest, TypingKeepsTheTextAndSelectsTheFirstChipThatStartsWithIt) {
    ASSERT_EQ(EraseButtons(), "111");
    Type(m_pChips, "pic16f7");
    EXPECT_EQ(m_nDropDowns, 0) << "the list took the keyboard";
    EXPECT_EQ(Utf8(m_pChips->GetValue()), "pic16f7");
    EXPECT_EQ(m_pWindow->GetComboSel(IDC_CHIP_COMBO), 72); // PIC16F72, not case-sensitive
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 72);
    // The choice is not taken yet: the erase buttons still follow PIC16F84A.
    EXPECT_EQ(EraseButtons(), "111");

    Type(m_pChips, "PIC16F74");
    EXPECT_EQ(m_pWindow->GetComboSel(IDC_CHIP_COMBO), 74);
    // Text that no chip starts with, and an emptied field, select nothing.
    Type(m_pChips, "PIC16F74Q");
    EXPECT_EQ(m_pWindow->GetComboSel(IDC_CHIP_COMBO), -1);
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 0xFFFF);
    Type(m_pChips, "P");
    EXPECT_EQ(m_pWindow->GetComboSel(IDC_CHIP_COMBO), 0);
    m_pChips->SetValue("");
    Pump();
    EXPECT_EQ(m_pWindow->GetComboSel(IDC_CHIP_COMBO), -1);
    EXPECT_EQ(m_nDropDowns, 0);
}

TEST_F(CGuiComboTest, TypedChipIsTakenOnEnterOnFocusLossAndWhenTheListCloses) {
    Type(m_pChips, "pic16f74");
    PressEnter(m_pChips);
    ASSERT_FALSE(m_bEnded) << "Enter in the typed field ended the window";
    EXPECT_EQ(Utf8(m_pChips->GetValue()), "PIC16F74");
    EXPECT_EQ(m_pChips->GetSelection(), 74);
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 74);
    EXPECT_EQ(m_pWindow->Engine().m_chip.nAlgorithm, 3u);
    EXPECT_EQ(EraseButtons(), "001");

    Type(m_pChips, "mkw 256x8");
    LoseFocus(m_pChips);
    EXPECT_EQ(Utf8(m_pChips->GetValue()), "MKW 256x8");
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 160);
    EXPECT_EQ(EraseButtons(), "010");

    Type(m_pChips, "pic16f84a");
    CloseList(m_pChips);
    EXPECT_EQ(Utf8(m_pChips->GetValue()), "PIC16F84A");
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 84);
    EXPECT_EQ(EraseButtons(), "111");

    // Once taken, losing the focus changes nothing, and Enter ends the window as before.
    m_pWindow->SetComboSel(IDC_CHIP_COMBO, 5);
    LoseFocus(m_pChips);
    EXPECT_EQ(EraseButtons(), "111");
    PressEnter(m_pChips);
    EXPECT_TRUE(m_bEnded);
}

TEST_F(CGuiComboTest, TypedTextThatNamesNoChipAsksForOneOnce) {
    Type(m_pChips, "PIC99");
    std::vector<std::string> boxes;
    wxTEST_DIALOG(PressEnter(m_pChips), CRecordBox(&boxes));
    EXPECT_EQ(boxes, std::vector<std::string>{"Укажите тип микроконтролера!"});
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 0xFFFF);
    EXPECT_EQ(Utf8(m_pChips->GetValue()), "");
    EXPECT_EQ(EraseButtons(), "000");
    ASSERT_FALSE(m_bEnded);
    // The field losing the focus afterwards does not ask again.
    wxTEST_DIALOG(LoseFocus(m_pChips), CRecordBox(&boxes).Optional());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CGuiComboTest, ItemPickedFromTheListAfterTypingWins) {
    Type(m_pChips, "pic16f74");
    // The user opens the list and picks PIC12C671: the toolkit puts its text into the field.
    m_pChips->SetSelection(5);
    wxCommandEvent picked(wxEVT_COMBOBOX, m_pChips->GetId());
    picked.SetInt(5);
    picked.SetEventObject(m_pChips);
    m_pChips->GetEventHandler()->ProcessEvent(picked);
    Pump();
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 5);
    CloseList(m_pChips);
    EXPECT_EQ(Utf8(m_pChips->GetValue()), "PIC12C671");
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 5);
    EXPECT_EQ(EraseButtons(), "000");
}

TEST_F(CGuiComboTest, ListOpenedAfterTypingShowsTheChipThatFollowedTheText) {
    Type(m_pChips, "pic18f4");
    OpenList(m_pChips);
    EXPECT_EQ(m_pChips->GetSelection(), 110); // PIC18F442
    EXPECT_EQ(EraseButtons(), "111");
    CloseList(m_pChips);
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 110);
    EXPECT_EQ(Utf8(m_pChips->GetValue()), "PIC18F442");
    // With text that names no chip the list opens without a selection, and closing it asks once.
    Type(m_pChips, "x");
    OpenList(m_pChips);
    LoseFocus(m_pChips);
    std::vector<std::string> boxes;
    wxTEST_DIALOG(CloseList(m_pChips), CRecordBox(&boxes));
    EXPECT_EQ(boxes, std::vector<std::string>{"Укажите тип микроконтролера!"});
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 0xFFFF);
}

TEST_F(CGuiComboTest, TypingIntoTheVddFieldFollowsTheLevelsTheSameWay) {
    ASSERT_EQ(m_pWindow->Engine().m_nVddIndex, 1);
    Type(m_pVdd, "mi");
    EXPECT_EQ(m_nDropDowns, 0) << "the list took the keyboard";
    EXPECT_EQ(Utf8(m_pVdd->GetValue()), "mi");
    EXPECT_EQ(m_pWindow->Engine().m_nVddIndex, 2);
    PressEnter(m_pVdd);
    ASSERT_FALSE(m_bEnded);
    EXPECT_EQ(Utf8(m_pVdd->GetValue()), "min");
    EXPECT_EQ(m_pWindow->Engine().m_nVddIndex, 2);
    Type(m_pVdd, "M");
    LoseFocus(m_pVdd);
    EXPECT_EQ(Utf8(m_pVdd->GetValue()), "max");
    EXPECT_EQ(m_pWindow->Engine().m_nVddIndex, 0);
}
