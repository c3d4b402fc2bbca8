// The main window: start-up states, layout, tool tips, hover effect, message boxes, the end.
#include "GuiFixture.h"

#include <fnmatch.h>

#include "app/ControlIds.h"
#include "gui/ChipCombo.h"
#include "gui/Pictures.h"
#include "support/PtyPair.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <fstream>
#include <iterator>

namespace {

// The order counts: the hover test writes one letter per button in this order, so the third letter
// of its strings stands for IDC_VERIF. ID_HELP is left out on purpose there and is checked by
// itself.
const int kPictureButtons[] = {IDC_READ, IDC_BLCHK, IDC_VERIF, IDC_LOAD, IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG};

// The Cyrillic texts are compared as UTF-8 bytes, because turning a narrow literal into a wxString
// depends on the locale. Plain ASCII texts are compared as wxString directly.
std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// Answers the next message box and records what it showed.
class CExpectBox : public wxExpectModalBase<wxMessageDialog> {
public:
    // The pointers are not owned and are written without a null check, so the caller's variables
    // must outlive the wxTEST_DIALOG statement.
    CExpectBox(int nAnswer, wxString* pText, wxString* pCaption, long* pStyle)
        : m_nAnswer(nAnswer), m_pText(pText), m_pCaption(pCaption), m_pStyle(pStyle) {}

protected:
    // Called by the testing hook in place of showing the dialog. It is const, so what it saw
    // leaves through the pointers.
    int OnInvoked(wxMessageDialog* pDlg) const override {
        *m_pText = pDlg->GetMessage();
        *m_pCaption = pDlg->GetCaption();
        *m_pStyle = pDlg->GetMessageDialogStyle();
        // The code that opened the box gets this value from ShowModal, as if the user had pressed
        // the button.
        return m_nAnswer;
    }

private:
    int m_nAnswer;
    wxString* m_pText;
    wxString* m_pCaption;
    long* m_pStyle;
};

// Cancels the file dialog and records its filter and style.
class CExpectFileDialog : public wxExpectModalBase<wxFileDialog> {
public:
    // Both targets belong to the caller and must stay alive until the dialog has been answered.
    CExpectFileDialog(wxString* pWildcard, long* pStyle) : m_pWildcard(pWildcard), m_pStyle(pStyle) {}

protected:
    int OnInvoked(wxFileDialog* pDlg) const override {
        *m_pWildcard = pDlg->GetWildcard();
        *m_pStyle = pDlg->GetWindowStyle();
        // Cancel gives the caller no path, so the test needs no real file.
        return wxID_CANCEL;
    }

private:
    wxString* m_pWildcard;
    long* m_pStyle;
};

} // namespace

// No device is mapped to COM1 in this test. The title then lacks the full stop and the port name
// that a working port adds.
TEST_F(CGuiTest, StartsWithoutPortWithTitleAndDisabledControls) {
    StartShown();
    EXPECT_EQ(Utf8(m_pWindow->GetTitle()), "Программатор  Зелкор");
    for (int nId : {IDC_CHIP_COMBO, IDC_VDD_COMBO, IDC_HEX_EDIT, IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_FALSE(m_pWindow->Control(nId)->IsEnabled()) << nId;
    // The operation buttons stay enabled without a port; so does IDC_COM1, which lets the user
    // select the port again.
    for (int nId :
         {IDC_READ, IDC_BLCHK, IDC_VERIF, IDC_LOAD, IDC_CHOOSE_HEX, IDC_OPEN_HEX, ID_HELP, IDC_COM1})
        EXPECT_TRUE(m_pWindow->Control(nId)->IsEnabled()) << nId;
    // Disabled erase buttons are an empty grey spot; the others show their normal picture.
    for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_EQ(Button(nId)->CurrentPicture(), 'X');
    EXPECT_EQ(Button(IDC_READ)->CurrentPicture(), 'U');
    // The port stays marked although it did not open.
    EXPECT_TRUE(wxDynamicCast(m_pWindow->Control(IDC_COM1), wxRadioButton)->GetValue());
    EXPECT_FALSE(m_pWindow->Control(IDC_AJSTLIST)->IsShown());
}

// StartShown is not called: the lists and tool tips must be in place before the start-up runs.
TEST_F(CGuiTest, ComboListsAndToolTips) {
    auto* pChips = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
    ASSERT_NE(pChips, nullptr);
    // An entry's position is what the settings file keeps: selecting 5 is saved as "ptype=005".
    // Moving entries would make saved settings name another chip. The first, one inner and the
    // last of the 170 entries are checked, with the trailing space and the asterisks as part of
    // the names.
    ASSERT_EQ(pChips->GetCount(), 170u);
    EXPECT_EQ(Utf8(pChips->GetString(0)), "PIC12C508A");
    EXPECT_EQ(Utf8(pChips->GetString(33)), "PIC16C63A ");
    EXPECT_EQ(Utf8(pChips->GetString(169)), "HCS473**");
    auto* pVdd = wxDynamicCast(m_pWindow->Control(IDC_VDD_COMBO), wxComboBox);
    ASSERT_NE(pVdd, nullptr);
    ASSERT_EQ(pVdd->GetCount(), 3u);
    EXPECT_EQ(pVdd->GetString(0), "max");
    EXPECT_EQ(pVdd->GetString(1), "+5V");
    EXPECT_EQ(pVdd->GetString(2), "min");

    const struct {
        int nId;
        const char* pszTip;
    } tips[] = {
        {IDC_READ, "Прочесть"},
        {IDC_BLCHK, "Проверить чистую память"},
        {IDC_VERIF, "Сверить HEX файл и его образ в памяти"},
        {IDC_LOAD, "Загрузить HEX файл в память"},
        {IDC_ERSPM, "Стереть память программ"},
        {IDC_ERSDM, "Стереть память данных"},
        {IDC_ERSCFG, "Стереть конфигурацию и память программ"},
        {IDC_OPEN_HEX, "Открыть HEX файл для чтения и редактирования"},
        {IDC_CHOOSE_HEX, "Открыть HEX файл для сверки или загрузки"},
    };
    // The failure message gives the control id, since the loop hides which row failed.
    for (const auto& t : tips)
        EXPECT_EQ(Utf8(m_pWindow->Control(t.nId)->GetToolTipText()), t.pszTip) << t.nId;
    EXPECT_TRUE(m_pWindow->Control(ID_HELP)->GetToolTipText().empty());
}

TEST_F(CGuiTest, LayoutKeepsPicturesAndStatusAreaInPlace) {
    StartShown();
    // The pictures have a fixed pixel size, while the positions below are in dialog units and grow
    // with the font.
    for (int nId : kPictureButtons)
        EXPECT_EQ(Button(nId)->GetSize(), wxSize(64, 32)) << nId;
    // The signal tests work out their clicks from the same numbers, (7, 35) for Read and 346 x 182
    // for the client area. A layout change here has to be carried over to them.
    EXPECT_EQ(Button(IDC_READ)->GetPosition(), m_pWindow->ConvertDialogToPixels(wxPoint(7, 35)));
    EXPECT_EQ(m_pWindow->GetClientSize(), m_pWindow->ConvertDialogToPixels(wxSize(346, 182)));
    const wxRect frame = m_pWindow->Control(IDC_STATUS_FRAME)->GetRect();
    const wxRect status = m_pWindow->StatusText()->GetRect();
    EXPECT_TRUE(frame.Contains(status)) << "status area outside its frame";
    // Icon 128 in the sizes a desktop asks for.
    const wxIconBundle& icons = m_pWindow->GetIcons();
    // The count alone would not show which sizes are there; GetIconOfExactSize gives an invalid
    // icon when a size is missing, not a scaled one.
    EXPECT_EQ(icons.GetIconCount(), 3u);
    EXPECT_TRUE(icons.GetIconOfExactSize(wxSize(32, 32)).IsOk());
    EXPECT_TRUE(icons.GetIconOfExactSize(wxSize(128, 128)).IsOk());
}

// The Vdd combo is wide enough for its longest level next to the toolkit's arrow, inside its frame.
TEST_F(CGuiTest, VddComboShowsItsLevelsInFullInsideItsFrame) {
    StartShown();
    wxWindow* pVdd = m_pWindow->Control(IDC_VDD_COMBO);
    // The best size comes from the toolkit and its theme, so a fixed width in pixels would not do.
    EXPECT_GE(pVdd->GetSize().GetWidth(), pVdd->GetBestSize().GetWidth());
    const wxRect frame = m_pWindow->FindWindow("IDC_VDD_FRAME")->GetRect();
    EXPECT_TRUE(frame.Contains(pVdd->GetRect())) << "Vdd combo outside its frame";
}

TEST_F(CGuiTest, PortThatOpensEnablesTheCombosAndNamesThePort) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    // The slave end of the pseudo-terminal stands in for the serial device. The mapping must be
    // set before StartShown, which opens the port.
    m_pWindow->Engine().m_mapPortDevices["COM1"] = pty.m_strSlavePath;
    // No chip saved yet: the start-up asks for one.
    wxString strText, strCaption;
    long nStyle = 0;
    // The macro also fails the test when the expected box does not come up.
    wxTEST_DIALOG(StartShown(), CExpectBox(wxID_OK, &strText, &strCaption, &nStyle));
    EXPECT_EQ(Utf8(strText), "Укажите тип микроконтролера!");
    EXPECT_EQ(Utf8(m_pWindow->GetTitle()), "Программатор  Зелкор.     Работа через порт -- COM1");
    for (int nId : {IDC_CHIP_COMBO, IDC_VDD_COMBO, IDC_HEX_EDIT})
        EXPECT_TRUE(m_pWindow->Control(nId)->IsEnabled()) << nId;
    // An open port is not enough for the erase buttons: they wait for a chip that can be erased.
    for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_FALSE(m_pWindow->Control(nId)->IsEnabled()) << nId;
    EXPECT_EQ(wxDynamicCast(m_pWindow->Control(IDC_VDD_COMBO), wxComboBox)->GetValue(), "+5V");
    // Setting the selection only changes the combo. The engine takes the chip in OnChipCloseUp, so
    // both calls are needed, in this order.
    m_pWindow->SetComboSel(IDC_CHIP_COMBO, 84); // PIC16F84A
    m_pWindow->Engine().OnChipCloseUp();
    for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_TRUE(m_pWindow->Control(nId)->IsEnabled()) << nId;
    EXPECT_EQ(wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo)->GetValue(), "PIC16F84A");
}

TEST_F(CGuiTest, HoverShowsTheButtonUnderTheCursorPushed) {
    StartShown();
    // The event goes straight to the window's handlers and is finished on return, so the state can
    // be checked at once and the real mouse pointer plays no part.
    auto moveOnto = [](wxWindow* pWindow) {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetEventObject(pWindow);
        pWindow->GetEventHandler()->ProcessEvent(event);
    };
    // One letter per entry of kPictureButtons, D for pushed. Comparing the whole string also shows
    // that no other button is pushed.
    auto pushed = [&] {
        std::string str;
        for (int nId : kPictureButtons)
            str += Button(nId)->GetPushedState() ? 'D' : 'U';
        return str;
    };
    // Read keeps its state under the cursor while it has the focus, so the "DUUUUUU" step below
    // would fail if the focus were on it.
    m_pWindow->Control(IDC_CHOOSE_HEX)->SetFocus(); // not Read
    moveOnto(Button(IDC_VERIF));
    EXPECT_EQ(pushed(), "UUDUUUU");
    EXPECT_EQ(Button(IDC_VERIF)->CurrentPicture(), 'D');
    // No leave event is sent: moving onto Load must release Verif by itself.
    moveOnto(Button(IDC_LOAD));
    EXPECT_EQ(pushed(), "UUUDUUU");
    // A control that is not a picture button releases the pushed one, and so does the bare window
    // further down.
    moveOnto(m_pWindow->Control(IDC_STATUS_FRAME));
    EXPECT_EQ(pushed(), "UUUUUUU");
    moveOnto(Button(IDC_READ));
    EXPECT_EQ(pushed(), "DUUUUUU");
    moveOnto(m_pWindow);
    EXPECT_EQ(pushed(), "UUUUUUU");
    // The Help button takes no part.
    moveOnto(Button(ID_HELP));
    EXPECT_FALSE(Button(ID_HELP)->GetPushedState());
    // Read with the keyboard focus keeps its state under the cursor.
    Button(IDC_READ)->SetFocus();
    // The focus may arrive late, or not at all without a window manager, so the check below runs
    // only when Read really has it.
    Pump();
    if (wxWindow::FindFocus() == Button(IDC_READ)) {
        moveOnto(Button(IDC_READ));
        EXPECT_FALSE(Button(IDC_READ)->GetPushedState());
    }
}

TEST_F(CGuiTest, ClickGoesToTheEngineAndItsBoxIsCaptionedWithTheAppName) {
    StartShown();
    wxString strText, strCaption;
    long nStyle = 0;
    wxCommandEvent click(wxEVT_BUTTON, m_pWindow->Control(IDC_OPEN_HEX)->GetId());
    click.SetEventObject(m_pWindow->Control(IDC_OPEN_HEX));
    // ProcessEvent returns only after the box is answered, so the recorded values are ready on the
    // next line. The HEX path is still empty here, which is what brings the box up.
    wxTEST_DIALOG(m_pWindow->Control(IDC_OPEN_HEX)->GetEventHandler()->ProcessEvent(click),
                  CExpectBox(wxID_OK, &strText, &strCaption, &nStyle));
    EXPECT_EQ(Utf8(strText), "Задайте полное имя HEX файла. ");
    EXPECT_EQ(strCaption, "Zelkor");
    EXPECT_TRUE(nStyle & wxOK);
    EXPECT_FALSE(nStyle & wxCANCEL);
}

TEST_F(CGuiTest, ConfirmationBoxesDefaultToCancel) {
    wxString strText, strCaption;
    long nStyle = 0;
    int nAnswer = 0;
    // The toolkit's wxID_CANCEL must come back as kAnswerCancel. The assignment sits inside the
    // macro because the hook is active only while that statement runs.
    wxTEST_DIALOG(nAnswer = m_pWindow->ShowMessageBox("Вопрос", kBoxOkCancel | kBoxDefButton2),
                  CExpectBox(wxID_CANCEL, &strText, &strCaption, &nStyle));
    EXPECT_EQ(nAnswer, kAnswerCancel);
    EXPECT_TRUE(nStyle & wxCANCEL);
    EXPECT_TRUE(nStyle & wxCANCEL_DEFAULT);
    // The same box without kBoxDefButton2 must not default to Cancel, so the flag alone decides
    // it.
    wxTEST_DIALOG(nAnswer = m_pWindow->ShowMessageBox("Вопрос", kBoxOkCancel),
                  CExpectBox(wxID_OK, &strText, &strCaption, &nStyle));
    EXPECT_EQ(nAnswer, kAnswerOk);
    EXPECT_FALSE(nStyle & wxCANCEL_DEFAULT);
}

TEST_F(CGuiTest, StatusTextAndProgressShowWhatTheEngineSends) {
    StartShown();
    m_pWindow->Engine().ShowStatusNumber("В строке ", 12, " ошибка.");
    EXPECT_TRUE(m_pWindow->StatusText()->IsShown());
    EXPECT_EQ(Utf8(m_pWindow->StatusText()->GetLabelText()), "В строке 12 ошибка.");
    // The gauge ends up with a range of 32768, but position 1000 stays 1000 and is not scaled down
    // to 250.
    m_pWindow->Engine().SetProgressRange(131072);
    m_pWindow->Engine().SetProgressPos(1000);
    auto* pGauge = wxDynamicCast(m_pWindow->Control(IDC_PROGRESS), wxGauge);
    EXPECT_EQ(pGauge->GetRange(), 32768);
    EXPECT_EQ(pGauge->GetValue(), 1000);
    m_pWindow->SetProgressRange(0, 0); // an empty range is drawn, not refused
    // After the empty range the gauge stops at 1, so position 5 shows as 1.
    m_pWindow->SetProgressPos(5);
    EXPECT_EQ(pGauge->GetValue(), 1);
    m_pWindow->ClearStatusText();
    EXPECT_FALSE(m_pWindow->StatusText()->IsShown());
}

TEST_F(CGuiTest, EscEndsTheWindowAfterSavingTheSettings) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    m_pWindow->Engine().m_mapPortDevices["COM1"] = pty.m_strSlavePath;
    wxTEST_DIALOG(StartShown(), wxExpectModal<wxMessageDialog>(wxID_OK));
    m_pWindow->SetComboSel(IDC_CHIP_COMBO, 5);
    // Without this call the engine would not have taken chip 5, and "ptype=005" could not be
    // saved.
    m_pWindow->Engine().OnChipCloseUp();
    m_pWindow->SetControlText(IDC_HEX_EDIT, "/tmp/a b.hex");
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(m_pWindow);
    m_pWindow->GetEventHandler()->ProcessEvent(key);
    EXPECT_TRUE(m_bEnded);
    // The file is read only after the window has ended, since the end is what saves the settings.
    std::ifstream in(m_dir / "Zelkor.ini", std::ios::binary);
    const std::string strIni(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(strIni.find("ptype=005"), std::string::npos) << strIni;
    EXPECT_NE(strIni.find("hex_pass=/tmp/a b.hex"), std::string::npos) << strIni;
}

TEST_F(CGuiTest, ClickOnTheMarkedPortRestartsTheLink) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    m_pWindow->Engine().m_mapPortDevices["COM1"] = pty.m_strSlavePath;
    wxTEST_DIALOG(StartShown(), wxExpectModal<wxMessageDialog>(wxID_OK));
    m_pWindow->SetComboSel(IDC_CHIP_COMBO, 84);
    m_pWindow->Engine().OnChipCloseUp();
    // The level is moved to "min" first; at the default "+5V" a restart could not be told from a
    // click that did nothing.
    m_pWindow->SetComboSel(IDC_VDD_COMBO, 2);
    m_pWindow->Engine().OnVddSelChange();
    ASSERT_EQ(m_pWindow->Engine().m_nVddIndex, 2);

    wxWindow* pCom1 = m_pWindow->Control(IDC_COM1);
    // A radio button that is already marked reports no new selection when clicked, so the test
    // plays the mouse press and release themselves.
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent click(type);
        click.SetPosition(wxPoint(2, 2));
        click.SetEventObject(pCom1);
        pCom1->GetEventHandler()->ProcessEvent(click);
    }
    // Lets events queued by the click run before the results are checked.
    Pump();
    // The port was selected again: the supply level is back at "+5V", the chip read back.
    EXPECT_EQ(m_pWindow->Engine().m_nVddIndex, 1);
    EXPECT_EQ(wxDynamicCast(m_pWindow->Control(IDC_VDD_COMBO), wxComboBox)->GetValue(), "+5V");
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 84);
    EXPECT_FALSE(m_bEnded);
}

TEST_F(CGuiTest, EnterOutsideAPushButtonEndsTheWindow) {
    StartShown();
    // Without a port the edit is disabled and could not take the focus.
    m_pWindow->Control(IDC_HEX_EDIT)->Enable();
    m_pWindow->Control(IDC_HEX_EDIT)->SetFocus();
    Pump();
    wxWindow* pFocus = wxWindow::FindFocus();
    // Enter on a push button belongs to that button, so the test would prove nothing if the focus
    // had not moved.
    if (pFocus && (wxDynamicCast(pFocus, wxButton) || dynamic_cast<CPictureButton*>(pFocus)))
        GTEST_SKIP() << "focus stayed on a push button";
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_RETURN;
    key.SetEventObject(m_pWindow);
    m_pWindow->GetEventHandler()->ProcessEvent(key);
    EXPECT_TRUE(m_bEnded);
}

// The file dialog offers the HEX filter; cancelling it leaves the path alone. (The chosen path going
// into the edit is the engine's part, tested with the scripted host.)
TEST_F(CGuiTest, HexButtonOpensTheFileDialogWithTheHexFilter) {
    StartShown();
    auto* pEdit = wxDynamicCast(m_pWindow->Control(IDC_HEX_EDIT), wxTextCtrl);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    pEdit->ChangeValue("/old/path.hex");
    wxCommandEvent click(wxEVT_BUTTON, m_pWindow->Control(IDC_CHOOSE_HEX)->GetId());
    click.SetEventObject(m_pWindow->Control(IDC_CHOOSE_HEX));
    wxString strWildcard;
    long nStyle = 0;
    wxTEST_DIALOG(m_pWindow->Control(IDC_CHOOSE_HEX)->GetEventHandler()->ProcessEvent(click),
                  CExpectFileDialog(&strWildcard, &nStyle));
    // The description as given; the pattern, a shell pattern under GTK, takes any case.
    const std::string strFilter = Utf8(strWildcard);
    // A wxWidgets filter is "description|pattern". All after the first bar is taken as the
    // pattern, so the filter must hold just one pair.
    const std::size_t nBar = strFilter.find('|');
    ASSERT_NE(nBar, std::string::npos);
    EXPECT_EQ(strFilter.substr(0, nBar), "HEX файлы (*.hex)");
    const std::string strPattern = strFilter.substr(nBar + 1);
    // With flags 0 fnmatch minds the case, so the pattern itself has to allow both cases of each
    // letter.
    for (const char* pszName : {"blink.hex", "FIRMWARE.HEX", "Mixed.Hex"})
        EXPECT_EQ(fnmatch(strPattern.c_str(), pszName, 0), 0) << pszName;
    // "blink.hex.bak" checks that the pattern ends at the extension.
    for (const char* pszName : {"blink.txt", "blink.hex.bak"})
        EXPECT_NE(fnmatch(strPattern.c_str(), pszName, 0), 0) << pszName;
    EXPECT_TRUE(nStyle & wxFD_OPEN);
    EXPECT_EQ(Utf8(pEdit->GetValue()), "/old/path.hex");
}

// ErsPM and ErsDM are told apart at a glance: their pictures differ over a good part of their
// area, not in a letter, and have the same size.
TEST_F(CGuiTest, EraseProgramAndDataMemoryPicturesDifferAtAGlance) {
    const wxImage pm = LoadButtonPicture("ErsPM", 'U').ConvertToImage();
    const wxImage dm = LoadButtonPicture("ErsDM", 'U').ConvertToImage();
    ASSERT_TRUE(pm.IsOk() && dm.IsOk());
    // The loop reads both pictures at the same coordinates, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(pm.GetSize(), dm.GetSize());
    int nDiffering = 0;
    // A pixel counts once, however many of its three colours differ.
    for (int y = 0; y < pm.GetHeight(); ++y)
        for (int x = 0; x < pm.GetWidth(); ++x)
            nDiffering += pm.GetRed(x, y) != dm.GetRed(x, y) || pm.GetGreen(x, y) != dm.GetGreen(x, y) ||
                          pm.GetBlue(x, y) != dm.GetBlue(x, y);
    // At least an eighth of the pixels must differ: for a 64 x 32 picture that is 256 of 2048.
    EXPECT_GE(nDiffering, pm.GetWidth() * pm.GetHeight() / 8);
}
