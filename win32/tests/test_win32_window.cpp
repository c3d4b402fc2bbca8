// The Windows window driven through its real controls on the in-process simulator: messages are
// posted to the controls as the user's clicks would send them, boxes are answered by the test.
// With ZELKOR_WINDOW_SHOT set, the cycle test waits after its last step (a line on stdout, then one
// on stdin), so that the runner can take a picture of the screen.
#include "WindowFixture.h"

#include "app/ControlIds.h"
#include "app/Translate.h"
#include "chips/Catalogue.h"
#include "ops/EraseOptionsDlg.h"
#include "platform/win32/Text.h"
#include "sim/SimDirectPort.h"
#include "sim/Simulator.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "win32/Layout.h"
#include "win32/ZelkorWin.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The window rectangle of a control in the dialog's client coordinates.
RECT ClientRectOf(HWND hDlg, HWND hControl) {
    RECT rc;
    GetWindowRect(hControl, &rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Every control of a template stands where the template puts it, with its size (a picture
// button with its picture's size, a combo box with its own height) and visibility.
void ExpectTemplateLayout(HWND hDlg, int nTemplateId) {
    const CTemplateDialog* pTemplate = FindTemplateDialog(nTemplateId);
    ASSERT_NE(pTemplate, nullptr);
    RECT rcSize = {0, 0, pTemplate->cx, pTemplate->cy};
    MapDialogRect(hDlg, &rcSize);
    RECT rcClient;
    GetClientRect(hDlg, &rcClient);
    EXPECT_EQ(rcClient.right, rcSize.right) << "dialog " << nTemplateId;
    EXPECT_EQ(rcClient.bottom, rcSize.bottom) << "dialog " << nTemplateId;
    for (const CTemplateControl& c : pTemplate->controls) {
        if (c.nId == -1)
            continue;
        SCOPED_TRACE("dialog " + std::to_string(nTemplateId) + " control " + std::to_string(c.nId));
        HWND hControl = GetDlgItem(hDlg, c.nId);
        ASSERT_NE(hControl, nullptr);
        // Position and size are converted apart, as the dialog manager does.
        RECT rcWant = {c.x, c.y, c.cx, c.cy};
        MapDialogRect(hDlg, &rcWant);
        const RECT rc = ClientRectOf(hDlg, hControl);
        EXPECT_EQ(rc.left, rcWant.left);
        EXPECT_EQ(rc.top, rcWant.top);
        EXPECT_EQ((GetWindowLongW(hControl, GWL_STYLE) & WS_VISIBLE) != 0, c.bVisible);
        switch (c.kind) {
        case EControlKind::kPlain:
            EXPECT_EQ(rc.right - rc.left, rcWant.right);
            EXPECT_EQ(rc.bottom - rc.top, rcWant.bottom);
            break;
        case EControlKind::kCombo:
            EXPECT_EQ(rc.right - rc.left, rcWant.right);
            break;
        case EControlKind::kPicture:
            // The normal pictures are 64 x 32 pixels.
            EXPECT_EQ(rc.right - rc.left, 64);
            EXPECT_EQ(rc.bottom - rc.top, 32);
            break;
        case EControlKind::kIcon:
            break;
        }
    }
}

TEST_F(Win32Window, ComesUpOnTheSimulatorWithItsTitleAndTheTemplateLayout) {
    EXPECT_EQ(TextOf(m_window.Window()), "Программатор  Зелкор.     Работа через порт -- COM1");
    EXPECT_TRUE(m_window.Engine().m_bPortOpen);
    ExpectTemplateLayout(m_window.Window(), IDD_ZELKOR_DIALOG);
    EXPECT_EQ(IsDlgButtonChecked(m_window.Window(), IDC_COM1), BST_CHECKED);
    // With no chip chosen the erase buttons are off; the Vdd combo shows "+5V".
    for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_FALSE(IsWindowEnabled(m_window.Control(nId))) << nId;
    EXPECT_EQ(TextOf(m_window.Control(IDC_VDD_COMBO)), "+5V");
    EXPECT_EQ(SendMessageW(m_window.Control(IDC_CHIP_COMBO), CB_GETCOUNT, 0, 0), kChipCount);
    // The status area lies inside its frame.
    RECT rcFrame = ClientRectOf(m_window.Window(), m_window.Control(IDC_STATUS_FRAME));
    RECT rcText = ClientRectOf(m_window.Window(), m_window.StatusText());
    RECT rcBoth;
    UnionRect(&rcBoth, &rcFrame, &rcText);
    EXPECT_TRUE(EqualRect(&rcBoth, &rcFrame));
}

// The text of a control's tool tip.
std::string ToolTipOf(CZelkorWin& window, int nId) {
    wchar_t szText[256] = {};
    TOOLINFOW info = {};
    info.cbSize = sizeof(info);
    info.hwnd = window.Window();
    info.uId = reinterpret_cast<UINT_PTR>(window.Control(nId));
    info.lpszText = szText;
    SendMessageW(window.ToolTip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
    return Utf8FromWide(szText);
}

// The port buttons name the device of their port, as the settings give it, and the port that did
// not open says why.
TEST_F(Win32Window, PortToolTipsNameTheDevicesAndWhyAPortDidNotOpen) {
    std::ofstream(m_temp / "Zelkor.ini", std::ios::binary) << "com2=COM12\r\ncom3=" << (m_temp / "missing");
    // The system's ports from here on, as the program has them.
    m_window.Engine().m_link.SetPortFactory([] { return CreateSystemSerialPort(); });
    PostMessageW(m_window.Window(), WM_COMMAND, MAKEWPARAM(IDC_COM3, BN_CLICKED),
                 reinterpret_cast<LPARAM>(m_window.Control(IDC_COM3)));
    Pump();
    EXPECT_EQ(ToolTipOf(m_window, IDC_COM1), std::string("Устройство: ") + CSimDirectPort::kDeviceName);
    EXPECT_EQ(ToolTipOf(m_window, IDC_COM2), "Устройство: \\\\.\\COM12");
    EXPECT_EQ(ToolTipOf(m_window, IDC_COM3),
              "Устройство: " + (m_temp / "missing") + "\nНе открылся: нет такого устройства");
    EXPECT_EQ(ToolTipOf(m_window, IDC_COM4), "Устройство: \\\\.\\COM4");
}

TEST_F(Win32Window, ToolTipsHoldTheTextsOfTheirButtons) {
    const struct {
        int nId;
        const char* pszText;
    } kTips[] = {
        {IDC_READ, "Прочесть"},
        {IDC_ERSCFG, "Стереть конфигурацию и память программ"},
        {IDC_CHOOSE_HEX, "Открыть HEX файл для сверки или загрузки"},
    };
    for (const auto& t : kTips) {
        wchar_t szText[256] = {};
        TOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.hwnd = m_window.Window();
        info.uId = reinterpret_cast<UINT_PTR>(m_window.Control(t.nId));
        info.lpszText = szText;
        SendMessageW(m_window.ToolTip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(Utf8FromWide(szText), t.pszText) << t.nId;
    }
}

// With ZELKOR_WINDOW_SHOT set, the window waits as it is until the runner has taken its picture
// (zelkor-window-LANGUAGE.png).
static void HoldForPicture(CZelkorWin& window, const char* pszLanguage, const std::function<void()>& fnPump) {
    if (!std::getenv("ZELKOR_WINDOW_SHOT"))
        return;
    RedrawWindow(window.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    fnPump();
    std::cout << "ZELKOR-WINDOW-READY " << pszLanguage << std::endl;
    std::string strLine;
    std::getline(std::cin, strLine);
}

TEST_F(Win32Window, ProgramsVerifiesAndReadsAPic16f84aThroughItsButtons) {
    PickChip("PIC16F84A");
    for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_TRUE(IsWindowEnabled(m_window.Control(nId))) << nId;
    SetHexPath(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex");
    CZelkorDlg& dlg = m_window.Engine();

    // A blank chip does not match the file yet: the first mismatch is reported, Cancel stops.
    m_answers = {kAnswerCancel};
    Click(IDC_VERIF);
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kFailed);

    m_boxes.clear();
    Click(IDC_LOAD);
    ASSERT_EQ(dlg.m_nOutcome, EOutcome::kDone) << StatusShown();
    // The confirmation came first, with Cancel as its default button.
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.front().nType, kBoxOkCancel | kBoxDefButton2);
    EXPECT_EQ(StatusShown(),
              "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК");

    Click(IDC_VERIF);
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << StatusShown();

    Click(IDC_READ);
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << StatusShown();
    ASSERT_EQ(g_editorPaths.size(), 1U);
    EXPECT_TRUE(std::filesystem::exists(m_temp / "Read.txt"));
    EXPECT_EQ(StatusShown(), "Чтение завершено.");

    HoldForPicture(m_window, "ru", [this] { Pump(); });
}

// zelkor.exe --record: each operation the window runs is a section of the record with the
// command line that runs it again, and zelkor-cli replay plays them all as the window sent them.
TEST_F(Win32Window, RecordOfTheWindowReplays) {
    const std::string strRecord = m_temp / "window.rec";
    ASSERT_TRUE(m_window.RecordSession(strRecord));
    PickChip("PIC16F84A");
    SetHexPath(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex");
    Click(IDC_LOAD);
    ASSERT_EQ(m_window.Engine().m_nOutcome, EOutcome::kDone) << StatusShown();
    Click(IDC_VERIF);
    ASSERT_EQ(m_window.Engine().m_nOutcome, EOutcome::kDone) << StatusShown();

    CSessionRecord record;
    std::string strError;
    ASSERT_TRUE(ReadSessionRecord(strRecord, record, strError)) << strError;
    EXPECT_EQ(record.nOperations, 2);
    EXPECT_NE(std::find(record.args.begin(), record.args.end(), "program"), record.args.end());
    EXPECT_EQ(record.answers, std::vector<bool>{true}); // the confirmation, answered OK
    const CCliResult replay = RunZelkorCli({"replay", "--full-speed", strRecord}, m_temp.Path());
    EXPECT_EQ(replay.nExit, 0) << replay.strErr;
    EXPECT_NE(replay.strErr.find("the host sent what the record holds (operation 2 of 2)"), std::string::npos)
        << replay.strErr;
}

// The same window in English: its labels, its title and the engine's texts.
class Win32WindowInEnglish : public Win32Window {
protected:
    void SetUp() override {
        ASSERT_TRUE(UseLanguage("en")) << "no zelkor.mo in the build's locale/";
        Win32Window::SetUp();
    }
    void TearDown() override {
        Win32Window::TearDown();
        UseLanguage("ru");
    }
};

TEST_F(Win32WindowInEnglish, ProgramsVerifiesAndReadsThroughItsButtons) {
    EXPECT_EQ(TextOf(m_window.Window()), "Zelkor  programmer.     Working through port -- COM1");
    EXPECT_EQ(TextOf(m_window.Control(IDC_READ)), "Read");
    PickChip("PIC16F84A");
    SetHexPath(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex");
    CZelkorDlg& dlg = m_window.Engine();

    // The blank chip's first mismatch, in English; Cancel stops.
    m_answers = {kAnswerCancel};
    Click(IDC_VERIF);
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kFailed);
    ASSERT_FALSE(m_boxes.empty());
    for (const CBox& box : m_boxes)
        EXPECT_EQ(box.strText.find("Провер"), std::string::npos) << box.strText;

    Click(IDC_LOAD);
    ASSERT_EQ(dlg.m_nOutcome, EOutcome::kDone) << StatusShown();
    EXPECT_NE(StatusShown().find("Vddmax"), std::string::npos) << StatusShown();
    EXPECT_EQ(StatusShown().find("Проверка"), std::string::npos) << StatusShown();
    Click(IDC_VERIF);
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << StatusShown();
    EXPECT_EQ(StatusShown().find("Провер"), std::string::npos) << StatusShown();
    Click(IDC_READ);
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kDone) << StatusShown();
    EXPECT_EQ(StatusShown(), "Reading complete.");
    EXPECT_TRUE(std::filesystem::exists(m_temp / "Read.txt"));
    HoldForPicture(m_window, "en", [this] { Pump(); });
}

// What the user does while an operation runs: clicks and keys given to the window are dropped,
// not kept for later; the close box asks whether to stop the operation, and ends the window once
// it has stopped. The same input given when no operation runs is taken.
struct CInputCase {
    const char* pszName;
    bool bDuringOperation;
    bool bClose; // WM_CLOSE to the window, else a click on the Read button and a key in the HEX edit
    bool bTaken; // Read runs and the key reaches the edit
    bool bWindowEnds;
};
const CInputCase kInputCases[] = {
    {"ClickDuringOperationDropped", true, false, false, false},
    {"ClickWhenIdleTaken", false, false, true, false},
    {"CloseDuringOperationAfterIt", true, true, false, true},
};

class Win32WindowInput : public Win32Window, public ::testing::WithParamInterface<CInputCase> {};

TEST_P(Win32WindowInput, IsHandledAsTheOperationAllows) {
    const CInputCase& c = GetParam();
    PickChip("PIC16F84A");
    SetHexPath(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex");
    auto give = [&] {
        if (c.bClose) {
            PostMessageW(m_window.Window(), WM_CLOSE, 0, 0);
            return;
        }
        // The key first: the click starts an operation, which would drop a key given after it.
        PostMessageW(m_window.Control(IDC_HEX_EDIT), WM_CHAR, L'x', 1);
        HWND hRead = m_window.Control(IDC_READ);
        PostMessageW(hRead, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageW(hRead, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    };
    const std::string strPath = TextOf(m_window.Control(IDC_HEX_EDIT));
    if (c.bDuringOperation) {
        // The blank chip's first mismatch is reported while the verification runs.
        m_window.m_answerBox = [&](const std::string& strText, unsigned) {
            // The close box asks whether to stop the operation: yes.
            if (strText == "Прервать операцию?")
                return kAnswerOk;
            give();
            return kAnswerCancel;
        };
        Click(IDC_VERIF);
        EXPECT_EQ(m_window.Engine().m_nOutcome, EOutcome::kFailed);
    } else {
        give();
        Pump();
    }
    EXPECT_EQ(g_editorPaths.size(), c.bTaken ? 1U : 0U);
    if (!c.bWindowEnds) {
        EXPECT_EQ(TextOf(m_window.Control(IDC_HEX_EDIT)) != strPath, c.bTaken);
    }
    EXPECT_EQ(m_window.HasEnded(), c.bWindowEnds);
}

std::string InputCaseName(const ::testing::TestParamInfo<CInputCase>& param) {
    return param.param.pszName;
}
INSTANTIATE_TEST_SUITE_P(Cases, Win32WindowInput, ::testing::ValuesIn(kInputCases), InputCaseName);

// The close box during a read asks whether to stop it: Cancel lets the read finish and keeps the
// window; OK stops it at the next reply wait, starts no editor and ends the window.
TEST_F(Win32Window, ClosingDuringAReadAsksWhetherToStopIt) {
    PickChip("PIC16F84A");
    g_bPacedSim = true;
    m_window.Engine().SelectPort("COM1");
    g_bPacedSim = false;
    for (const int nAnswer : {kAnswerCancel, kAnswerOk}) {
        SCOPED_TRACE(nAnswer == kAnswerOk ? "OK" : "Cancel");
        g_editorPaths.clear();
        m_boxes.clear();
        m_answers = {nAnswer};
        g_hCloseAfterBytes = m_window.Window();
        g_nBytesBeforeClose = 300; // well inside the 2 KB of program memory
        m_window.Engine().m_pfnTraceByte = &PostCloseAfterBytes;
        Click(IDC_READ);
        m_window.Engine().m_pfnTraceByte = nullptr;
        g_hCloseAfterBytes = nullptr;
        Pump();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].strText, "Прервать операцию?");
        EXPECT_EQ(g_editorPaths.size(), nAnswer == kAnswerOk ? 0u : 1u);
        EXPECT_EQ(m_window.HasEnded(), nAnswer == kAnswerOk);
    }
}

TEST_F(Win32Window, CancelInTheConfirmationSendsNothing) {
    PickChip("PIC16F84A");
    SetHexPath(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex");
    m_boxes.clear();
    m_answers = {kAnswerCancel};
    Click(IDC_LOAD);
    EXPECT_EQ(m_window.Engine().m_nOutcome, EOutcome::kCancelled);
    EXPECT_EQ(m_boxes.size(), 1U);
}

TEST(Win32MessageBoxes, TheBoxTypesGiveTheirButtons) {
    const struct {
        unsigned nType;
        UINT nButtons;
    } kCases[] = {
        {kBoxOk, MB_OK},
        {kBoxOkCancel, MB_OKCANCEL},
        {kBoxOkCancel | kBoxDefButton2, MB_OKCANCEL | MB_DEFBUTTON2},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(MessageBoxStyle(c.nType) & (MB_TYPEMASK | MB_DEFMASK), c.nButtons) << c.nType;
}

TEST_F(Win32Window, TheSystemMenuOpensTheAboutBox) {
    HMENU hMenu = GetSystemMenu(m_window.Window(), FALSE);
    ASSERT_NE(hMenu, nullptr);
    const int nCount = GetMenuItemCount(hMenu);
    ASSERT_GE(nCount, 2);
    wchar_t szItem[64] = {};
    GetMenuStringW(hMenu, static_cast<UINT>(nCount - 1), szItem, 64, MF_BYPOSITION);
    EXPECT_EQ(Utf8FromWide(szItem), "&About Zelkor...");
    EXPECT_EQ(GetMenuItemID(hMenu, nCount - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_TRUE(GetMenuState(hMenu, static_cast<UINT>(nCount - 2), MF_BYPOSITION) & MF_SEPARATOR);

    std::vector<int> shown;
    m_window.m_onDialog = [&](HWND hDlg, int nTemplateId) {
        shown.push_back(nTemplateId);
        EXPECT_EQ(TextOf(hDlg), "About Zelkor");
        ExpectTemplateLayout(hDlg, IDD_ABOUTBOX);
        PostMessageW(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0);
    };
    PostMessageW(m_window.Window(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    Pump();
    EXPECT_EQ(shown, std::vector<int>{IDD_ABOUTBOX});
}

// No help page next to the program (this test's folder has none): a box says which page is
// missing, instead of nothing happening.
TEST_F(Win32Window, AMissingHelpPageIsNamedInABox) {
    const std::wstring wstrPage = m_window.HelpPagePath();
    ASSERT_EQ(GetFileAttributesW(wstrPage.c_str()), INVALID_FILE_ATTRIBUTES) << Utf8FromWide(wstrPage);
    m_boxes.clear(); // the start-up's
    PostMessageW(m_window.Window(), WM_COMMAND, MAKEWPARAM(ID_HELP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(m_window.Window(), ID_HELP)));
    Pump();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Не найдена страница справки:\n" + Utf8FromWide(wstrPage));
    EXPECT_EQ(m_boxes[0].nType, static_cast<unsigned>(kBoxOk));
}

// The erase options of a PIC18F chip: the ticked boxes reach the engine through OK only.
TEST_F(Win32Window, TheEraseOptionsOfAPic18fChip) {
    const struct {
        const char* pszName;
        std::vector<int> ticks; // box indexes
        bool bEscape;
        std::vector<int> flags; // the nine flags afterwards
        EOutcome outcome;
        const char* pszLastBox;
    } kCases[] = {
        {"BootblockAndPanel2",
         {0, 2},
         false,
         {1, 0, 1, 0, 0, 0, 0, 0, 0},
         EOutcome::kDone,
         "Операция стирания ПП завершена."},
        // Nothing to erase: no completion box after the confirmation.
        {"EscapeCancels",
         {0, 2},
         true,
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         EOutcome::kCancelled,
         "При выполнении этой операции содержимое памяти программ будет стерто!"},
    };
    PickChip("PIC18F452");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        m_boxes.clear();
        int nShown = 0;
        m_window.m_onDialog = [&](HWND hDlg, int nTemplateId) {
            ++nShown;
            EXPECT_EQ(nTemplateId, IDD_ERASE_OPTIONS);
            EXPECT_EQ(TextOf(hDlg), "Опции стирания ПП");
            ExpectTemplateLayout(hDlg, IDD_ERASE_OPTIONS);
            for (int nId : CEraseOptionsDlg::kCheckIds)
                EXPECT_EQ(IsDlgButtonChecked(hDlg, nId), BST_UNCHECKED) << nId;
            for (int nIndex : c.ticks)
                PostMessageW(GetDlgItem(hDlg, CEraseOptionsDlg::kCheckIds[nIndex]), BM_CLICK, 0, 0);
            if (c.bEscape)
                PostMessageW(GetDlgItem(hDlg, CEraseOptionsDlg::kCheckIds[0]), WM_KEYDOWN, VK_ESCAPE, 0);
            else
                PostMessageW(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0);
        };
        Click(IDC_ERSPM);
        EXPECT_EQ(nShown, 1);
        CZelkorDlg& dlg = m_window.Engine();
        const int flags[] = {dlg.m_bEraseBoot,   dlg.m_bErasePanel1, dlg.m_bErasePanel2,
                             dlg.m_bErasePanel3, dlg.m_bErasePanel4, dlg.m_bErasePanel5,
                             dlg.m_bErasePanel6, dlg.m_bErasePanel7, dlg.m_bErasePanel8};
        EXPECT_EQ(std::vector<int>(flags, flags + 9), c.flags);
        EXPECT_EQ(dlg.m_nOutcome, c.outcome);
        ASSERT_FALSE(m_boxes.empty());
        EXPECT_EQ(m_boxes.back().strText, c.pszLastBox);
    }
}

// The STATUS register of an SPI EEPROM after programming: the ticked bits through OK only.
TEST_F(Win32Window, TheSpiStatusDialogSetsTheBitsOnlyThroughItsButton) {
    const struct {
        const char* pszName;
        std::vector<int> ticks;
        bool bEscape;
        int nStatus;
    } kCases[] = {
        {"WpenAndBp0", {IDC_WPEN, IDC_BP0}, false, 0x84},
        {"EscapeWritesNone", {IDC_WPEN, IDC_BP1, IDC_BP0}, true, 0x00},
    };
    PickChip("SPI 256x8");
    SetHexPath(std::string(ZELKOR_FIXTURES) + "/e2e/spi256.hex");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        int nShown = 0;
        m_window.m_onDialog = [&](HWND hDlg, int nTemplateId) {
            ++nShown;
            EXPECT_EQ(nTemplateId, IDD_SPI_STATUS);
            EXPECT_EQ(TextOf(hDlg), "Зарузка регистра STATUS");
            EXPECT_EQ(TextOf(GetDlgItem(hDlg, IDOK)), "Загрузить");
            ExpectTemplateLayout(hDlg, IDD_SPI_STATUS);
            for (int nId : {IDC_WPEN, IDC_BP1, IDC_BP0})
                EXPECT_EQ(IsDlgButtonChecked(hDlg, nId), BST_UNCHECKED) << nId;
            for (int nId : c.ticks)
                PostMessageW(GetDlgItem(hDlg, nId), BM_CLICK, 0, 0);
            if (c.bEscape)
                PostMessageW(GetDlgItem(hDlg, IDC_WPEN), WM_KEYDOWN, VK_ESCAPE, 0);
            else
                PostMessageW(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0);
        };
        Click(IDC_LOAD);
        EXPECT_EQ(nShown, 1);
        EXPECT_EQ(m_window.Engine().m_nOutcome, EOutcome::kDone) << StatusShown();
        EXPECT_EQ(m_sim.StatusRegister(), c.nStatus);
    }
}

} // namespace
