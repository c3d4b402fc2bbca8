// Operations driven through the real window against the programmer simulator on a pseudo-terminal.
#include "GuiFixture.h"

#include "app/SessionRecord.h"
#include "support/CliRun.h"

#include "app/ControlIds.h"
#include "gui/ChipCombo.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {

std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// Records the texts of the boxes it answers.
class CAnswerBox : public wxExpectModalBase<wxMessageDialog> {
public:
    CAnswerBox(int nAnswer, std::vector<std::string>* pTexts) : m_nAnswer(nAnswer), m_pTexts(pTexts) {}

protected:
    int OnInvoked(wxMessageDialog* pDlg) const override {
        m_pTexts->push_back(Utf8(pDlg->GetMessage()));
        return m_nAnswer;
    }

private:
    int m_nAnswer;
    std::vector<std::string>* m_pTexts;
};

// Asks the main window to close while the operation waits for the user, then says OK.
class CCloseInsideBox : public wxExpectModalBase<wxMessageDialog> {
public:
    CCloseInsideBox(wxWindow* pWindow, std::vector<std::string>* pTexts)
        : m_pWindow(pWindow), m_pTexts(pTexts) {}

protected:
    int OnInvoked(wxMessageDialog* pDlg) const override {
        m_pTexts->push_back(Utf8(pDlg->GetMessage()));
        m_pWindow->Close();
        return wxID_OK;
    }

private:
    wxWindow* m_pWindow;
    std::vector<std::string>* m_pTexts;
};

class CGuiSimTest : public CGuiTest {
protected:
    void SetUp() override {
        CGuiTest::SetUp();
        m_sim.SetSocketChip(84); // PIC16F84A, erased
        ASSERT_TRUE(m_runner.Start(Paced()));
        m_pWindow->Engine().m_mapPortDevices["COM1"] = m_runner.SlavePath();
        std::vector<std::string> boxes;
        wxTEST_DIALOG(StartShown(), CAnswerBox(wxID_OK, &boxes));
        ASSERT_EQ(boxes, std::vector<std::string>{"Укажите тип микроконтролера!"});
        // The user picks PIC16F84A and the list closes.
        auto* pCombo = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
        pCombo->SetSelection(84);
        wxCommandEvent closeUp(wxEVT_COMBOBOX_CLOSEUP, pCombo->GetId());
        closeUp.SetEventObject(pCombo);
        pCombo->GetEventHandler()->ProcessEvent(closeUp);
        Pump();
    }
    void TearDown() override {
        CGuiTest::TearDown();
        m_runner.Stop();
    }

    // The simulator answers at the line's pace and takes time to work, as the box does.
    virtual bool Paced() const { return false; }

    CSimulator m_sim;
    CSimPtyRunner m_runner{m_sim};
};

class CGuiPacedSimTest : public CGuiSimTest {
protected:
    bool Paced() const override { return true; }
};

// Whether the busy cursor is up each time the engine sends or receives a byte.
std::vector<bool>* g_pBusyAtBytes = nullptr;
void NoteBusy(void*, int, BYTE) {
    g_pBusyAtBytes->push_back(wxIsBusy());
}

} // namespace

TEST_F(CGuiSimTest, ChipChosenInTheComboFillsTheProfileAndTheEraseButtons) {
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 84);
    EXPECT_EQ(m_pWindow->Engine().m_chip.nAlgorithm, 4u);
    for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_EQ(Button(nId)->CurrentPicture(), 'U') << nId;
}

TEST_F(CGuiSimTest, BlankCheckFromTheButtonEndsWithItsTextInTheStatusArea) {
    Button(IDC_BLCHK)->Click();
    const std::string strStatus = Utf8(m_pWindow->StatusText()->GetLabelText());
    EXPECT_NE(strStatus.find("\nПамять программ чистая\nПамять данных чистая"), std::string::npos)
        << strStatus;
    EXPECT_TRUE(m_pWindow->StatusText()->IsShown());
}

TEST_F(CGuiSimTest, EraseAsksFirstAndReportsTheEnd) {
    std::vector<std::string> boxes;
    wxTEST_DIALOG(Button(IDC_ERSPM)->Click(), CAnswerBox(wxID_OK, &boxes), CAnswerBox(wxID_OK, &boxes));
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "При выполнении этой операции содержимое памяти программ будет стерто!",
                         "Операция стирания ПП завершена."}));
}

// zelkor --record: each operation the window runs starts a section with the command line that
// runs it again, so that zelkor-cli replay plays the record, each operation in turn.
TEST_F(CGuiSimTest, WindowRecordReplays) {
    const std::string strRecord = (m_dir / "window.rec").string();
    ASSERT_TRUE(m_pWindow->RecordSession(strRecord));
    Button(IDC_BLCHK)->Click();
    std::vector<std::string> boxes;
    wxTEST_DIALOG(Button(IDC_ERSPM)->Click(), CAnswerBox(wxID_OK, &boxes), CAnswerBox(wxID_OK, &boxes));
    CSessionRecord record;
    std::string strError;
    ASSERT_TRUE(ReadSessionRecord(strRecord, record, strError)) << strError;
    EXPECT_EQ(record.nOperations, 2);
    EXPECT_EQ(record.args,
              (std::vector<std::string>{"--no-settings", "-c", "PIC16F84A", "--vdd", "+5V", "-y", "blank"}));
    ASSERT_FALSE(record.bursts.empty());
    EXPECT_EQ(record.bursts[0].nMs, 0);
    const CCliResult replay = RunZelkorCli({"replay", "--full-speed", strRecord}, m_dir.string());
    EXPECT_EQ(replay.nExit, 0) << replay.strErr;
    for (const char* pszWhich : {"(operation 1 of 2)", "(operation 2 of 2)"})
        EXPECT_NE(replay.strErr.find(std::string("the host sent what the record holds ") + pszWhich),
                  std::string::npos)
            << replay.strErr;

    // A byte the host sent in the second operation, changed: the replay names that operation.
    std::ifstream in(strRecord, std::ios::binary);
    std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t nSecond = strText.find("# operation", strText.find("# operation") + 1);
    ASSERT_NE(nSecond, std::string::npos);
    const size_t nSent = strText.find("\n> ", nSecond);
    ASSERT_NE(nSent, std::string::npos);
    const size_t nByte = strText.find_first_of("0123456789ABCDEFabcdef", strText.find(' ', nSent + 3) + 1);
    strText[nByte] = strText[nByte] == '0' ? '1' : '0';
    std::ofstream(strRecord, std::ios::binary) << strText;
    const CCliResult changed = RunZelkorCli({"replay", "--full-speed", strRecord}, m_dir.string());
    EXPECT_EQ(changed.nExit, 1) << changed.strErr;
    EXPECT_NE(changed.strErr.find("differs from the record (operation 2 of 2)"), std::string::npos)
        << changed.strErr;
}

// The user's answers are in the record: an erase cancelled in the window replays as cancelled.
TEST_F(CGuiSimTest, WindowRecordKeepsTheAnswers) {
    const std::string strRecord = (m_dir / "cancel.rec").string();
    ASSERT_TRUE(m_pWindow->RecordSession(strRecord));
    std::vector<std::string> boxes;
    wxTEST_DIALOG(Button(IDC_ERSPM)->Click(), CAnswerBox(wxID_CANCEL, &boxes));
    CSessionRecord record;
    std::string strError;
    ASSERT_TRUE(ReadSessionRecord(strRecord, record, strError)) << strError;
    EXPECT_EQ(record.answers, std::vector<bool>{false});
    const CCliResult replay = RunZelkorCli({"replay", "--full-speed", strRecord}, m_dir.string());
    EXPECT_EQ(replay.nExit, 0) << replay.strErr;
}

TEST_F(CGuiSimTest, TypingIntoTheChipComboFollowsTheTextPickingDoesNot) {
    auto* pCombo = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
    // An item picked from the list changes the edit field too; that is no typing.
    pCombo->SetSelection(97);
    wxCommandEvent picked(wxEVT_TEXT, pCombo->GetId());
    picked.SetEventObject(pCombo);
    pCombo->GetEventHandler()->ProcessEvent(picked);
    Pump();
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 84);
    // Typing: the engine takes the first chip that starts with the text. (Typing is played with
    // SetValue, which a dropped list does not survive; test_gui_outside.cpp types real keys.)
    m_pWindow->m_bDropListOnTyping = false;
    pCombo->SetValue("PIC16F8");
    Pump();
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 81); // PIC16F83
    EXPECT_EQ(Utf8(pCombo->GetValue()), "PIC16F8");
    // Closing the list takes it as the chip.
    wxCommandEvent closeUp(wxEVT_COMBOBOX_CLOSEUP, pCombo->GetId());
    closeUp.SetEventObject(pCombo);
    pCombo->GetEventHandler()->ProcessEvent(closeUp);
    Pump();
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 81);
    EXPECT_EQ(Utf8(pCombo->GetValue()), "PIC16F83");
}

// A close request while an operation runs: the operation runs to its end, then the window closes.
TEST_F(CGuiSimTest, CloseDuringAnOperationWaitsForItsEnd) {
    std::vector<std::string> boxes;
    wxTEST_DIALOG(Button(IDC_ERSPM)->Click(), CCloseInsideBox(m_pWindow, &boxes),
                  CAnswerBox(wxID_OK, &boxes));
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "При выполнении этой операции содержимое памяти программ будет стерто!",
                         "Операция стирания ПП завершена."}));
    EXPECT_TRUE(m_bEnded);
}

// While an operation waits for the programmer the window shows the busy cursor; it goes with the
// operation's end, and a box shown meanwhile has the normal cursor.
TEST_F(CGuiPacedSimTest, BusyCursorWhileAnOperationWaitsForTheProgrammer) {
    m_sim.m_nScanMicrosPerCell = 500; // the PIC16F84A's scan takes about half a second
    std::vector<bool> busy;
    g_pBusyAtBytes = &busy;
    m_pWindow->Engine().m_pfnTraceByte = &NoteBusy;
    EXPECT_FALSE(wxIsBusy());
    Button(IDC_BLCHK)->Click();
    m_pWindow->Engine().m_pfnTraceByte = nullptr;
    g_pBusyAtBytes = nullptr;
    ASSERT_FALSE(busy.empty());
    // The operation shows its status text before the first byte goes out: from then on, and
    // through the scan's long wait, the cursor says the window is busy.
    EXPECT_EQ(std::count(busy.begin(), busy.end(), false), 0);
    EXPECT_FALSE(wxIsBusy());

    // A box during an operation: the normal cursor while it asks, busy again after the answer.
    std::vector<std::string> boxes;
    bool bBusyInBox = true;
    class CNoteBox : public wxExpectModalBase<wxMessageDialog> {
    public:
        explicit CNoteBox(bool* pbBusy) : m_pbBusy(pbBusy) {}

    protected:
        int OnInvoked(wxMessageDialog*) const override {
            *m_pbBusy = wxIsBusy();
            return wxID_OK;
        }

    private:
        bool* m_pbBusy;
    };
    wxTEST_DIALOG(Button(IDC_ERSPM)->Click(), CAnswerBox(wxID_OK, &boxes), CNoteBox(&bBusyInBox));
    EXPECT_FALSE(bBusyInBox);
    EXPECT_FALSE(wxIsBusy());
}

namespace {

// Asks the window to close once the read has taken this many bytes, and counts the editor starts.
CZelkorWindow* g_pCloseAfterBytes = nullptr;
int g_nBytesBeforeClose = 0;
int g_nEditorStarts = 0;
std::vector<std::pair<int, BYTE>> g_lastBytes; // the last two bytes on the line: sent?, byte
void CloseAfterBytes(void*, int bSent, BYTE by) {
    g_lastBytes.emplace_back(bSent, by);
    if (g_lastBytes.size() > 2)
        g_lastBytes.erase(g_lastBytes.begin());
    if (!bSent && g_pCloseAfterBytes && --g_nBytesBeforeClose == 0)
        g_pCloseAfterBytes->Close();
}
bool CountEditorStart(const std::string&) {
    ++g_nEditorStarts;
    return true;
}

} // namespace

// The close box during a read asks whether to stop: OK stops at the next reply wait, with the
// programmer told the end (the closing step answered), starts no editor and closes the window;
// Cancel lets the read finish and keeps the window.
TEST_F(CGuiPacedSimTest, ClosingDuringAnOperationAsksWhetherToStopIt) {
    for (const int nAnswer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(nAnswer == wxID_OK ? "OK" : "Cancel");
        CZelkorDlg& engine = m_pWindow->Engine();
        g_nEditorStarts = 0;
        engine.m_pfnStartEditor = &CountEditorStart;
        g_pCloseAfterBytes = m_pWindow;
        g_nBytesBeforeClose = 300; // well inside the 2 KB of program memory
        engine.m_pfnTraceByte = &CloseAfterBytes;
        std::vector<std::string> boxes;
        wxTEST_DIALOG(Button(IDC_READ)->Click(), CAnswerBox(nAnswer, &boxes));
        engine.m_pfnTraceByte = nullptr;
        g_pCloseAfterBytes = nullptr;
        Pump();
        EXPECT_EQ(boxes, std::vector<std::string>{"Прервать операцию?"});
        if (nAnswer == wxID_CANCEL) {
            EXPECT_FALSE(m_bEnded);
            EXPECT_EQ(g_nEditorStarts, 1);
            EXPECT_EQ(Utf8(m_pWindow->StatusText()->GetLabel()), "Чтение завершено.");
            continue;
        }
        EXPECT_TRUE(m_bEnded);
        EXPECT_EQ(g_nEditorStarts, 0);
        // The closing step went out after the read stream and was answered.
        EXPECT_EQ(g_lastBytes, (std::vector<std::pair<int, BYTE>>{{1, 0x01}, {0, 0x01}}));
        std::lock_guard<std::mutex> lock(m_sim.m_mutex);
        EXPECT_TRUE(m_sim.m_protocolErrors.empty());
    }
}
