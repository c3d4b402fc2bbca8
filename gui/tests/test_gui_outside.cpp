// The main window played by real input from outside (xdotool) under a window manager: tool tips
// on hover, the Tab order, the small dialogs' first focus, and the keys in the chip combo.
#include "GuiFixture.h"
#include "Xdo.h"

#include "app/ControlIds.h"
#include "gui/ChipCombo.h"
#include "gui/SmallDialogs.h"
#include "ops/EraseOptionsDlg.h"
#include "ops/SpiStatusDlg.h"
#include "support/PtyPair.h"

#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

void CollectLabels(GtkWidget* pWidget, std::string& strOut) {
    if (GTK_IS_LABEL(pWidget)) {
        strOut += gtk_label_get_text(GTK_LABEL(pWidget));
        return;
    }
    if (GTK_IS_CONTAINER(pWidget))
        gtk_container_forall(
            GTK_CONTAINER(pWidget),
            [](GtkWidget* pChild, gpointer pData) {
                CollectLabels(pChild, *static_cast<std::string*>(pData));
            },
            &strOut);
}

// The text of the tool tip on screen, empty while none is.
std::string ShownToolTip() {
    std::string strTip;
    GList* pList = gtk_window_list_toplevels();
    for (GList* p = pList; p; p = p->next) {
        GtkWindow* pWindow = GTK_WINDOW(p->data);
        if (gtk_widget_get_mapped(GTK_WIDGET(pWindow)) &&
            gtk_window_get_type_hint(pWindow) == GDK_WINDOW_TYPE_HINT_TOOLTIP)
            CollectLabels(GTK_WIDGET(pWindow), strTip);
    }
    g_list_free(pList);
    return strTip;
}

// A window on a port that opens (a pseudo-terminal nobody answers), PIC16F84A chosen.
class COutsideTest : public CGuiTest {
protected:
    void SetUp() override {
        CGuiTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(m_pty.IsOpen());
        m_pWindow->Engine().m_mapPortDevices["COM1"] = m_pty.m_strSlavePath;
        wxTEST_DIALOG(StartShown(), wxExpectModal<wxMessageDialog>(wxID_OK));
        m_pWindow->SetComboSel(IDC_CHIP_COMBO, 84);
        m_pWindow->Engine().OnChipCloseUp();
        WaitFor([this] { return m_pWindow->IsShownOnScreen() && m_pWindow->IsActive(); });
        m_strWindow = std::to_string(WindowId("Программатор"));
    }
    // Handles events until fnDone holds or a few seconds have passed; what fnDone says last.
    static bool WaitFor(const std::function<bool()>& fnDone, std::chrono::milliseconds timeout = 5s) {
        for (auto until = std::chrono::steady_clock::now() + timeout;
             std::chrono::steady_clock::now() < until;) {
            if (fnDone())
                return true;
            wxTheApp->ProcessPendingEvents();
            wxEventLoopBase::GetActive()->DispatchTimeout(20);
        }
        return fnDone();
    }
    // Runs xdotool with strArgs on a thread of its own while this thread handles events.
    static void XdoWhileRunning(const std::string& strArgs) {
        std::atomic<bool> bDone{false};
        std::thread xdo([&] {
            Xdo(strArgs);
            bDone = true;
        });
        WaitFor([&] { return bDone.load(); }, 20s);
        xdo.join();
        Pump();
    }
    std::string Centre(wxWindow* pControl) const {
        const wxPoint pt = pControl->GetScreenRect().GetPosition() + pControl->GetSize() / 2;
        return std::to_string(pt.x) + " " + std::to_string(pt.y);
    }
    // Id of the control that has the keyboard focus (a combo for its edit field), 0 for none.
    int FocusedId() const {
        for (wxWindow* p = wxWindow::FindFocus(); p && p != m_pWindow; p = p->GetParent())
            for (int nId : {ID_HELP, IDC_VDD_COMBO, IDC_READ, IDC_COM1, IDC_COM2, IDC_COM3, IDC_COM4,
                            IDC_BLCHK, IDC_VERIF, IDC_LOAD, IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG, IDC_CHIP_COMBO,
                            IDC_HEX_EDIT, IDC_CHOOSE_HEX, IDC_OPEN_HEX})
                if (m_pWindow->Control(nId) == p)
                    return nId;
        return 0;
    }
    std::string EraseButtons() const {
        std::string str;
        for (int nId : {IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
            str += m_pWindow->Control(nId)->IsEnabled() ? '1' : '0';
        return str;
    }

    CPtyPair m_pty;
    std::string m_strWindow;
};

// Answers every message box with OK and records its text.
class CAnswerBoxes : public wxModalDialogHook {
public:
    CAnswerBoxes() { Register(); }
    ~CAnswerBoxes() override { Unregister(); }
    std::vector<std::string> m_texts;

protected:
    int Enter(wxDialog* pDlg) override {
        auto* pBox = wxDynamicCast(pDlg, wxMessageDialog);
        if (!pBox)
            return wxID_NONE;
        m_texts.push_back(Utf8(pBox->GetMessage()));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Shows the next dialog of class T and records which control has the focus once it is up.
template <class T> class CFirstFocus : public wxModalDialogHook {
public:
    CFirstFocus() { Register(); }
    ~CFirstFocus() override { Unregister(); }
    std::string m_strFocus = "(none)"; // the label of the control with the focus
    wxDialog* m_pDialog = nullptr;

protected:
    int Enter(wxDialog* pDlg) override {
        if (!dynamic_cast<T*>(pDlg))
            return wxID_NONE;
        m_pDialog = pDlg;
        pDlg->CallAfter([this, pDlg] {
            // The window manager gives the dialog the keyboard before the focus can be seen.
            for (auto until = std::chrono::steady_clock::now() + 5s;
                 !pDlg->IsActive() && std::chrono::steady_clock::now() < until;)
                wxEventLoopBase::GetActive()->DispatchTimeout(20);
            if (wxWindow* pFocus = wxWindow::FindFocus())
                m_strFocus = Utf8(pFocus->GetLabel());
            pDlg->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

TEST_F(COutsideTest, EveryToolTipShowsOnHover) {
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
    // A spot of the window that has no tip: the middle of the status area.
    const std::string strAway = Centre(m_pWindow->Control(IDC_STATUS_FRAME));
    for (const auto& t : tips) {
        SCOPED_TRACE(t.pszTip);
        XdoWhileRunning("mousemove --sync " + strAway + " sleep 0.2");
        WaitFor([] { return ShownToolTip().empty(); });
        XdoWhileRunning("mousemove --sync " + Centre(m_pWindow->Control(t.nId)) + " mousemove_relative 1 1");
        EXPECT_TRUE(WaitFor([&] { return ShownToolTip() == t.pszTip; }, 8s)) << "shown: " << ShownToolTip();
    }
}

TEST_F(COutsideTest, TabVisitsTheTabStopsInTheLayoutsOrder) {
    m_pWindow->Control(ID_HELP)->SetFocus();
    ASSERT_TRUE(WaitFor([this] { return FocusedId() == ID_HELP; }));
    // Help, then the Vdd combo once, Read, the four ports, the chip combo, the HEX path, "HEX...",
    // and round to Help again; the other picture buttons and "Откр" are no tab stops.
    const std::vector<int> expected = {IDC_VDD_COMBO, IDC_READ,       IDC_COM1,     IDC_COM2,       IDC_COM3,
                                       IDC_COM4,      IDC_CHIP_COMBO, IDC_HEX_EDIT, IDC_CHOOSE_HEX, ID_HELP};
    std::vector<int> visited;
    for (size_t i = 0; i < expected.size(); ++i) {
        XdoWhileRunning("key Tab sleep 0.1");
        WaitFor([&] { return FocusedId() == expected[i]; }, 1s);
        visited.push_back(FocusedId());
    }
    EXPECT_EQ(visited, expected);
    // Shift+Tab goes back the same way.
    XdoWhileRunning("key shift+Tab sleep 0.1");
    WaitFor([&] { return FocusedId() == IDC_CHOOSE_HEX; }, 1s);
    EXPECT_EQ(FocusedId(), IDC_CHOOSE_HEX);
    // Tabbing through the ports selects none of them.
    EXPECT_TRUE(wxDynamicCast(m_pWindow->Control(IDC_COM1), wxRadioButton)->GetValue());
}

TEST_F(COutsideTest, SmallDialogsOpenWithTheFocusOnTheirButton) {
    {
        CFirstFocus<CEraseOptionsWindow> hook;
        CEraseOptionsDlg flags;
        m_pWindow->RunEraseOptions(flags);
        ASSERT_NE(hook.m_pDialog, nullptr);
        EXPECT_EQ(hook.m_strFocus, "OK");
    }
    {
        CFirstFocus<CSpiStatusWindow> hook;
        CSpiStatusDlg flags;
        m_pWindow->RunSpiStatus(flags);
        ASSERT_NE(hook.m_pDialog, nullptr);
        EXPECT_EQ(hook.m_strFocus, "Загрузить");
    }
}

TEST_F(COutsideTest, TypingIntoTheClosedChipComboDropsItsListAndKeepsEveryKey) {
    auto* pChips = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
    ASSERT_NE(pChips, nullptr);
    XdoWhileRunning("mousemove --sync " + Centre(m_pWindow->Control(IDC_STATUS_FRAME)));
    pChips->SetFocus();
    pChips->SelectAll();
    ASSERT_TRUE(WaitFor([&] { return FocusedId() == IDC_CHIP_COMBO; }));
    XdoWhileRunning("type --delay 60 pic16f7x");
    XdoWhileRunning("key BackSpace");
    WaitFor([&] { return Utf8(pChips->GetValue()) == "pic16f7"; }, 2s);
    EXPECT_EQ(Utf8(pChips->GetValue()), "pic16f7");
    EXPECT_TRUE(pChips->IsPopupShown());
    // Enter takes the chip the list shows for the text.
    XdoWhileRunning("key Return sleep 0.2");
    WaitFor([&] { return !pChips->IsPopupShown() && m_pWindow->Engine().m_nChipIndex == 72; }, 2s);
    EXPECT_FALSE(m_bEnded);
    EXPECT_FALSE(pChips->IsPopupShown());
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 72);
    EXPECT_EQ(Utf8(pChips->GetValue()), "PIC16F72");
    EXPECT_EQ(EraseButtons(), "001");
    // The arrow keys move in the list that typing dropped.
    pChips->SelectAll();
    XdoWhileRunning("type --delay 60 pic16f7");
    WaitFor([&] { return pChips->IsPopupShown(); }, 2s);
    XdoWhileRunning("key Down sleep 0.1 key Return sleep 0.2");
    WaitFor([&] { return !pChips->IsPopupShown() && m_pWindow->Engine().m_nChipIndex == 73; }, 2s);
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 73);
    EXPECT_EQ(Utf8(pChips->GetValue()), "PIC16F73");
    // Esc closes the dropped list alone; the list's close-up takes the chip it showed.
    pChips->SelectAll();
    XdoWhileRunning("type --delay 60 pic18f4");
    WaitFor([&] { return pChips->IsPopupShown() && m_pWindow->Engine().m_nChipIndex == 110; }, 2s);
    EXPECT_TRUE(pChips->IsPopupShown());
    EXPECT_EQ(Utf8(pChips->GetValue()), "pic18f4");
    CAnswerBoxes boxes;
    XdoWhileRunning("key Escape sleep 0.2");
    WaitFor([&] { return !pChips->IsPopupShown() && m_pWindow->Engine().m_nChipIndex == 110; }, 2s);
    EXPECT_FALSE(m_bEnded);
    EXPECT_FALSE(pChips->IsPopupShown());
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 110); // PIC18F442
    EXPECT_EQ(boxes.m_texts, std::vector<std::string>{});
    // Text that names no chip: Esc closes the list, and the close-up asks for a chip once.
    pChips->SelectAll();
    XdoWhileRunning("type --delay 60 x");
    WaitFor([&] { return pChips->IsPopupShown(); }, 2s);
    XdoWhileRunning("key Escape sleep 0.3");
    WaitFor([&] { return !boxes.m_texts.empty(); }, 2s);
    for (int i = 0; i < 20; ++i)
        WaitFor([] { return false; }, 20ms);
    EXPECT_FALSE(pChips->IsPopupShown());
    EXPECT_EQ(boxes.m_texts, std::vector<std::string>{"Укажите тип микроконтролера!"});
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 0xFFFF);
}

TEST_F(COutsideTest, DownArrowInTheClosedChipComboKeepsTheEraseButtonsInStep) {
    auto* pChips = wxDynamicCast(m_pWindow->Control(IDC_CHIP_COMBO), CChipCombo);
    ASSERT_NE(pChips, nullptr);
    // PIC16F77 allows the whole-chip erase alone, PIC16F737 after it no erase at all.
    m_pWindow->SetComboSel(IDC_CHIP_COMBO, 76);
    m_pWindow->Engine().OnChipCloseUp();
    ASSERT_EQ(EraseButtons(), "001");
    pChips->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return FocusedId() == IDC_CHIP_COMBO; }));
    XdoWhileRunning("key Down sleep 0.2");
    WaitFor([&] { return pChips->GetSelection() == 77; }, 2s);
    ASSERT_FALSE(pChips->IsPopupShown());
    EXPECT_EQ(pChips->GetSelection(), 77);
    EXPECT_EQ(m_pWindow->Engine().m_nChipIndex, 77);
    EXPECT_EQ(EraseButtons(), "000");
}
