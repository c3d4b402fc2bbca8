// What the window draws on the screen: the untitled frames and the progress bar at the layout's
// rectangles, stock buttons in the desktop's language or the one chosen for the window.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "app/Translate.h"
#include "gui/ZelkorApp.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const wxColour kWindowGrey(192, 192, 192);

class CGuiLookTest : public CGuiTest {
protected:
    void StartSettled() {
        StartShown();
        m_pWindow->Move(20, 20);
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 10; ++i) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // What the screen shows of the window's client area.
    wxImage Grab() const {
        const wxPoint origin = m_pWindow->ClientToScreen(wxPoint(0, 0));
        const wxSize size = m_pWindow->GetClientSize();
        wxBitmap bitmap(size);
        {
            wxScreenDC screen;
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
        }
        return bitmap.ConvertToImage();
    }
    static bool IsGrey(const wxImage& image, int x, int y) {
        return image.GetRed(x, y) == kWindowGrey.Red() && image.GetGreen(x, y) == kWindowGrey.Green() &&
               image.GetBlue(x, y) == kWindowGrey.Blue();
    }
    wxPoint Du(int x, int y) const { return m_pWindow->ConvertDialogToPixels(wxPoint(x, y)); }
};

// The first row from nFrom down to nTo whose pixel in column x is not the window's grey; -1 for none.
int FirstDrawnRow(const wxImage& image, int x, int nFrom, int nTo) {
    for (int y = nFrom; y <= nTo; ++y)
        if (!(image.GetRed(x, y) == 192 && image.GetGreen(x, y) == 192 && image.GetBlue(x, y) == 192))
            return y;
    return -1;
}

} // namespace

TEST_F(CGuiLookTest, UntitledFramesAndTheProgressBarFillTheLayoutsRectangles) {
    StartSettled();
    m_pWindow->Engine().SetProgressRange(100);
    m_pWindow->Engine().SetProgressPos(100);
    Settle();
    const wxImage screen = Grab();
    // Top edges of the status frame (68, 30, 212 wide) and the progress frame (68, 152, 212 wide),
    // looked for in a column through their middles.
    const struct {
        const char* pszName;
        int nTopDu;
    } frames[] = {{"status", 30}, {"progress", 152}};
    for (const auto& f : frames) {
        const int x = Du(68 + 106, 0).x, yTop = Du(0, f.nTopDu).y;
        const int yDrawn = FirstDrawnRow(screen, x, yTop - 4, yTop + 12);
        EXPECT_GE(yDrawn, yTop - 1) << f.pszName;
        EXPECT_LE(yDrawn, yTop + 1) << f.pszName;
    }
    // The full bar (71, 162, 202 x 7) covers its rectangle from top to bottom, borders included.
    const wxRect bar(Du(71, 162), m_pWindow->ConvertDialogToPixels(wxSize(202, 7)));
    int nDrawnRows = 0;
    for (int y = bar.GetTop(); y <= bar.GetBottom(); ++y)
        nDrawnRows += IsGrey(screen, bar.GetLeft() + bar.GetWidth() / 2, y) ? 0 : 1;
    EXPECT_GE(nDrawnRows, bar.GetHeight() - 1) << "of " << bar.GetHeight() << " rows";
}

namespace {

// The texts of the labels inside a GTK widget, depth first.
void CollectLabels(GtkWidget* pWidget, std::vector<std::string>& labels) {
    if (GTK_IS_LABEL(pWidget))
        labels.emplace_back(gtk_label_get_text(GTK_LABEL(pWidget)));
    if (GTK_IS_CONTAINER(pWidget))
        gtk_container_forall(
            GTK_CONTAINER(pWidget),
            [](GtkWidget* pChild, gpointer pData) {
                CollectLabels(pChild, *static_cast<std::vector<std::string>*>(pData));
            },
            &labels);
}

// Sets LANG for the test and puts the "C" locale back afterwards.
class CLangScope {
public:
    explicit CLangScope(const char* pszLang) {
        const char* pszOld = std::getenv("LANG");
        m_bHadLang = pszOld != nullptr;
        if (pszOld)
            m_strOld = pszOld;
        setenv("LANG", pszLang, 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    ~CLangScope() {
        if (m_bHadLang)
            setenv("LANG", m_strOld.c_str(), 1);
        else
            unsetenv("LANG");
        std::setlocale(LC_ALL, "C");
    }

private:
    bool m_bHadLang = false;
    std::string m_strOld;
};

// Brings up the real OK/Cancel box; a timer reads its Cancel button's labels and answers it.
std::vector<std::string> CancelLabels(CZelkorWindow& window, bool& bFound) {
    std::vector<std::string> labels;
    bFound = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* pToplevels = gtk_window_list_toplevels();
        for (GList* p = pToplevels; p; p = p->next) {
            GtkWidget* pWidget = GTK_WIDGET(p->data);
            if (!GTK_IS_MESSAGE_DIALOG(pWidget) || !gtk_widget_get_visible(pWidget))
                continue;
            bFound = true;
            if (GtkWidget* pCancel =
                    gtk_dialog_get_widget_for_response(GTK_DIALOG(pWidget), GTK_RESPONSE_CANCEL))
                CollectLabels(pCancel, labels);
            gtk_dialog_response(GTK_DIALOG(pWidget), GTK_RESPONSE_CANCEL);
            break;
        }
        g_list_free(pToplevels);
        if (bFound)
            timer.Stop();
    });
    timer.Start(100);
    window.ShowMessageBox("Проверка", kBoxOkCancel);
    timer.Stop();
    return labels;
}

} // namespace

// With a Russian desktop the OK/Cancel box's buttons carry GTK's Russian labels.
TEST_F(CGuiLookTest, MessageBoxButtonsSpeakTheDesktopsLanguage) {
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no ru_RU.UTF-8 locale on this machine (scripts/setup.sh generates it)";
    }
    std::setlocale(LC_ALL, "C");
    CLangScope lang("ru_RU.UTF-8");
    UseDesktopLocale();
    StartSettled();

    bool bFound = false;
    const std::vector<std::string> labels = CancelLabels(*m_pWindow, bFound);
    ASSERT_TRUE(bFound) << "no box came up";
    ASSERT_EQ(labels.size(), 1u);
    // GTK's Russian catalogue: "О_тменить" or "_Отмена", shown without the mnemonic mark.
    EXPECT_TRUE(labels[0] == "Отменить" || labels[0] == "Отмена") << labels[0];
}

// The window's language reaches GTK's stock buttons too: chosen with --lang over the desktop's,
// from a desktop locale this machine has not generated, and from the "C" locales, which show the
// Russian texts.
TEST_F(CGuiLookTest, MessageBoxButtonsSpeakTheWindowsLanguage) {
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no ru_RU.UTF-8 locale on this machine (scripts/setup.sh generates it)";
    }
    std::setlocale(LC_ALL, "C");
    const struct {
        const char* pszDesktop;
        const char* pszLang;
        bool bRussian;
    } cases[] = {
        {"ru_RU.UTF-8", "en", false},
        {"C.UTF-8", "ru", true},
        {"ru_MD.UTF-8", "ru", true}, // a desktop language without its locale here
        {"C", "ru", true},
        {"POSIX", "ru", true},
        {"de_DE.UTF-8", "ru", true}, // a language the program has no texts in
    };
    StartSettled();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pszDesktop) + " " + c.pszLang);
        {
            CLangScope lang(c.pszDesktop);
            UseWindowLanguage(c.pszLang);
            bool bFound = false;
            const std::vector<std::string> labels = CancelLabels(*m_pWindow, bFound);
            ASSERT_TRUE(bFound) << "no box came up";
            ASSERT_EQ(labels.size(), 1u);
            if (c.bRussian)
                EXPECT_TRUE(labels[0] == "Отменить" || labels[0] == "Отмена") << labels[0];
            else
                EXPECT_EQ(labels[0], "Cancel");
        }
        unsetenv("LANGUAGE");
        UseLanguage(kLangRussian);
    }
}
