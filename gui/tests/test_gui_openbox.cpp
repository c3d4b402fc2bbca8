// The window with a window manager (openbox) on the virtual X server, driven by real input from
// outside (xdotool): the help window, Esc in the small dialogs, clicks during an operation.
#include "GuiFixture.h"
#include "Xdo.h"

#include "app/ControlIds.h"
#include "gui/ChipCombo.h"
#include "gui/SmallDialogs.h"
#include "ops/SpiStatusDlg.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// Client windows from bottom to top, as the window manager stacks them.
std::vector<unsigned long> Stacking() {
    std::vector<unsigned long> ids;
    FILE* pipe = popen("xprop -root _NET_CLIENT_LIST_STACKING", "r");
    if (!pipe)
        return ids;
    char buf[4096] = {};
    std::string strOut(buf, std::fread(buf, 1, sizeof buf - 1, pipe));
    pclose(pipe);
    std::istringstream in(strOut.substr(strOut.find('#') + 1));
    for (std::string strId; std::getline(in, strId, ',');)
        ids.push_back(std::stoul(strId, nullptr, 16));
    return ids;
}

// Answers the message boxes with OK (recording their texts) and lets every other dialog come up;
// fnShown runs before such a dialog shows.
class CBoxAnswerer : public wxModalDialogHook {
public:
    CBoxAnswerer() { Register(); }
    ~CBoxAnswerer() override { Unregister(); }
    std::vector<std::string> m_texts;
    std::function<void(wxDialog*)> m_fnShown;
    std::atomic<wxDialog*> m_pShown{nullptr};

protected:
    int Enter(wxDialog* pDlg) override {
        if (auto* pBox = wxDynamicCast(pDlg, wxMessageDialog)) {
            m_texts.push_back(Utf8(pBox->GetMessage()));
            return wxID_OK;
        }
        if (m_fnShown)
            m_fnShown(pDlg);
        m_pShown = pDlg;
        return wxID_NONE;
    }
    void Exit(wxDialog* pDlg) override {
        if (pDlg == m_pShown)
            m_pShown = nullptr;
    }
};

// Waits for this process's window whose title begins with strTitle, activates it and presses Esc.
void PressEscIn(const std::string& strTitle) {
    unsigned long nId = 0;
    for (auto until = std::chrono::steady_clock::now() + 10s;
         !nId && std::chrono::steady_clock::now() < until;)
        if (!(nId = WindowId(strTitle)))
            std::this_thread::sleep_for(50ms);
    if (nId)
        Xdo("windowactivate --sync " + std::to_string(nId) + " key Escape sleep 1");
}

class COpenboxTest : public CGuiTest {
protected:
    void SetUp() override {
        CGuiTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override {
        CGuiTest::TearDown();
        m_runner.Stop();
    }
    // COM1 is the simulator with nChip in its socket, chosen in the window.
    void StartWithChip(int nChip) {
        m_sim.SetSocketChip(nChip);
        m_sim.m_nScanMicrosPerCell = 1500; // a blank check of a PIC16F84A takes about 1.5 s
        ASSERT_TRUE(m_runner.Start(true));
        m_pWindow->Engine().m_mapPortDevices["COM1"] = m_runner.SlavePath();
        {
            CBoxAnswerer boxes;
            StartShown();
            ASSERT_EQ(boxes.m_texts, std::vector<std::string>{"Укажите тип микроконтролера!"});
        }
        auto* pCombo = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
        ASSERT_NE(pCombo, nullptr);
        pCombo->SetSelection(nChip);
        wxCommandEvent closeUp(wxEVT_COMBOBOX_CLOSEUP, pCombo->GetId());
        closeUp.SetEventObject(pCombo);
        pCombo->GetEventHandler()->ProcessEvent(closeUp);
        Pump();
        ASSERT_EQ(m_pWindow->Engine().m_nChipIndex, nChip);
        WaitShown(m_pWindow);
    }
    // Runs fnThread (xdotool playing the user) on a thread of its own while the window's thread
    // does fnAction (which may run a modal dialog or an operation) and then handles events until
    // fnThread is done.
    static void WhileXdo(const std::function<void()>& fnThread, const std::function<void()>& fnAction) {
        std::atomic<bool> bDone{false};
        std::thread xdo([&] {
            fnThread();
            bDone = true;
        });
        fnAction();
        while (!bDone)
            Dispatch();
        xdo.join();
        Pump();
    }

    // Waits until the window manager has shown pWindow and given it the focus.
    static void WaitShown(wxTopLevelWindow* pWindow) {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until &&
             !(pWindow->IsShownOnScreen() && pWindow->IsActive());) {
            Pump();
            std::this_thread::sleep_for(10ms);
        }
        Pump();
    }
    // Handles the next event as the program's own event loop does (a click handled in a yield
    // would run its operation with no room for the window to yield again).
    static void Dispatch() {
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase::GetActive()->DispatchTimeout(20);
    }
    uint64_t BytesReceived() {
        std::lock_guard<std::mutex> lock(m_sim.m_mutex);
        return m_sim.m_nBytesReceived;
    }
    // Ends a dialog that is still up after xdotool's Esc with OK; true when it had to.
    static void EndStuckDialog(CBoxAnswerer& hook, std::atomic<bool>& bStuck) {
        wxTheApp->CallAfter([&hook, &bStuck] {
            if (wxDialog* pDlg = hook.m_pShown) {
                bStuck = true;
                pDlg->EndModal(wxID_OK);
            }
        });
    }
    CSimulator m_sim;
    CSimPtyRunner m_runner{m_sim};
};

} // namespace

TEST_F(COpenboxTest, HelpWindowComesUpOnTopAndKeepsItsKeys) {
    StartShown();
    WaitShown(m_pWindow);
    m_pWindow->ShowHelp();
    CHelpWindow* pHelp = m_pWindow->HelpWindow();
    ASSERT_NE(pHelp, nullptr);
    WaitShown(pHelp);
    const unsigned long nMain = WindowId("Программатор  Зелкор"), nHelp = WindowId("Программатор Зелкор —");
    ASSERT_NE(nMain, 0u);
    ASSERT_NE(nHelp, 0u);
    const std::vector<unsigned long> stack = Stacking();
    const auto itMain = std::find(stack.begin(), stack.end(), nMain);
    const auto itHelp = std::find(stack.begin(), stack.end(), nHelp);
    ASSERT_NE(itHelp, stack.end());
    EXPECT_GT(itHelp, itMain) << "the help window is under the main window";

    // Enter in the help window does nothing; Esc closes the help window alone.
    const std::string strHelp = std::to_string(nHelp);
    WhileXdo([&] { Xdo("windowactivate --sync " + strHelp + " key Return sleep 0.3"); }, [] {});
    EXPECT_FALSE(m_bEnded);
    EXPECT_EQ(m_pWindow->HelpWindow(), pHelp);
    WhileXdo([&] { Xdo("windowactivate --sync " + strHelp + " key Escape sleep 0.3"); }, [] {});
    EXPECT_FALSE(m_bEnded) << "Esc in the help window ended the program";
    EXPECT_EQ(m_pWindow->HelpWindow(), nullptr);
    EXPECT_TRUE(m_pWindow->IsShown());
}

TEST_F(COpenboxTest, EscInTheEraseOptionsErasesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip(112)); // PIC18F452: ErsPM asks for the areas
    CBoxAnswerer hook;
    // The user ticks Bootblock, then presses Esc.
    hook.m_fnShown = [](wxDialog* pDlg) {
        if (auto* pOptions = dynamic_cast<CEraseOptionsWindow*>(pDlg))
            pOptions->Box(0)->SetValue(true);
    };
    const uint64_t nBytesBefore = BytesReceived();
    std::atomic<bool> bStuck{false};
    WhileXdo(
        [&] {
            PressEscIn("Опции стирания ПП");
            EndStuckDialog(hook, bStuck);
        },
        [&] { Button(IDC_ERSPM)->Click(); });
    EXPECT_FALSE(bStuck) << "Esc did not close the dialog";
    ASSERT_FALSE(hook.m_texts.empty());
    EXPECT_EQ(hook.m_texts[0], "При выполнении этой операции содержимое памяти программ будет стерто!");
    EXPECT_EQ(BytesReceived(), nBytesBefore) << "something was sent to the programmer";
}

TEST_F(COpenboxTest, EscInTheStatusDialogCancelsIt) {
    StartShown();
    WaitShown(m_pWindow);
    CBoxAnswerer hook;
    hook.m_fnShown = [](wxDialog* pDlg) {
        if (auto* pStatus = dynamic_cast<CSpiStatusWindow*>(pDlg))
            pStatus->WpenBox()->SetValue(true);
    };
    CSpiStatusDlg flags;
    bool bOk = true;
    std::atomic<bool> bStuck{false};
    WhileXdo(
        [&] {
            PressEscIn("Зарузка регистра STATUS");
            EndStuckDialog(hook, bStuck);
        },
        [&] { bOk = m_pWindow->RunSpiStatus(flags); });
    EXPECT_FALSE(bStuck) << "Esc did not close the dialog";
    EXPECT_FALSE(bOk);
    EXPECT_EQ(flags.m_bWpen, 0);
}

namespace {
std::atomic<int> g_nEditorStarts{0};
} // namespace

// A second click given while an operation runs is dropped, not run when the operation ends.
TEST_F(COpenboxTest, ClicksDuringAnOperationAreNotReplayed) {
    ASSERT_NO_FATAL_FAILURE(StartWithChip(84)); // PIC16F84A: a paced read or blank check takes a second
    m_pWindow->Engine().m_pfnStartEditor = [](const std::string&) {
        ++g_nEditorStarts;
        return true;
    };
    const struct {
        int nFirst, nSecond;
        int nEditorStarts; // each read opens its report once
        const char* pszWhat;
    } cases[] = {
        {IDC_READ, IDC_READ, 1, "a double-click on Read"},
        {IDC_BLCHK, IDC_LOAD, 0, "Load clicked during a blank check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_nEditorStarts = 0;
        CBoxAnswerer boxes;
        auto Centre = [this](int nId) {
            const wxPoint pt = Button(nId)->GetScreenRect().GetPosition() + Button(nId)->GetSize() / 2;
            return std::to_string(pt.x) + " " + std::to_string(pt.y);
        };
        // (A move to where the pointer already is would wait for a motion that never comes.)
        const std::string strSecond =
            c.nSecond == c.nFirst ? "" : "mousemove " + Centre(c.nSecond) + " sleep 0.05 ";
        const std::string strArgs =
            "mousemove --sync " + Centre(c.nFirst) + " click 1 sleep 0.3 " + strSecond + "click 1";
        WhileXdo([&] { Xdo(strArgs); }, [] {});
        // Anything kept back would run now.
        for (int i = 0; i < 50; ++i)
            Dispatch();
        EXPECT_EQ(g_nEditorStarts, c.nEditorStarts);
        EXPECT_EQ(boxes.m_texts, std::vector<std::string>{});
    }
}
