// One language at a time: every window, dialog, box and menu of the program, walked in each
// language with the desktop's locale "C", holds no text of the other language. The catalogue
// (po/en.po) names the English texts.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "app/Translate.h"
#include "gui/ConfigWindow.h"
#include "gui/PortDeviceDialog.h"
#include "gui/SmallDialogs.h"
#include "gui/ZelkorApp.h"

#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Gives the UTF-8 bytes of a wxString, the form in which EnglishTexts and HasCyrillic handle text.
std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// The translations of po/en.po that differ from their Russian originals.
std::set<std::string> EnglishTexts() {
    // If the file cannot be opened, the loop below reads nothing and the set comes back empty; the
    // size check in the test catches that.
    std::ifstream in(ZELKOR_EN_PO);
    std::set<std::string> texts;
    std::string strLine, strId, strStr, *pCurrent = nullptr;
    // Takes what lies between the first and the last quote of a line, so a keyword such as msgid
    // in front is dropped and escaped quotes inside are kept.
    auto unquote = [](const std::string& str) {
        std::string strOut;
        const size_t nFirst = str.find('"'), nLast = str.rfind('"');
        for (size_t i = nFirst + 1; i < nLast; ++i) {
            // Only \n becomes another character; after any other backslash the next character
            // stands for itself, so a\"b gives a"b. The bound keeps the closing quote from being
            // taken as the escaped character.
            if (str[i] == '\\' && i + 1 < nLast) {
                ++i;
                strOut += str[i] == 'n' ? '\n' : str[i];
            } else {
                strOut += str[i];
            }
        }
        return strOut;
    };
    // Stores the finished entry and clears both strings for the next. An untranslated entry is
    // left out, and so is one whose translation equals its original, since that text is right in
    // both languages.
    auto flush = [&] {
        if (!strStr.empty() && strStr != strId)
            texts.insert(strStr);
        strId.clear();
        strStr.clear();
    };
    // An entry is complete only when the next msgid begins. A line that starts with a quote
    // continues whichever string pCurrent points to, so long texts split over several lines are
    // joined.
    while (std::getline(in, strLine)) {
        if (strLine.rfind("msgid ", 0) == 0) {
            flush();
            strId = unquote(strLine);
            pCurrent = &strId;
        } else if (strLine.rfind("msgstr ", 0) == 0) {
            strStr = unquote(strLine);
            pCurrent = &strStr;
        } else if (!strLine.empty() && strLine[0] == '"' && pCurrent) {
            *pCurrent += unquote(strLine);
        }
    }
    // No msgid follows the last entry, so it has to be stored here.
    flush();
    return texts;
}

// Looks for a lead byte 0xD0 or 0xD1 followed by a continuation byte (10xxxxxx), which covers
// U+0400 to U+047F. For example "И" is 0xD0 0x98. Empty and one-byte strings give false.
bool HasCyrillic(const std::string& str) {
    for (size_t i = 0; i + 1 < str.size(); ++i)
        if ((static_cast<unsigned char>(str[i]) == 0xD0 || static_cast<unsigned char>(str[i]) == 0xD1) &&
            (static_cast<unsigned char>(str[i + 1]) & 0xC0) == 0x80)
            return true;
    return false;
}

void CollectGtkLabels(GtkWidget* pWidget, std::vector<std::string>& texts) {
    if (GTK_IS_LABEL(pWidget))
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(pWidget)));
    // forall also visits the internal children of a container, which foreach would pass over. The
    // callback is a plain C function pointer, so the lambda captures nothing and gets the vector
    // through pData.
    if (GTK_IS_CONTAINER(pWidget))
        gtk_container_forall(
            GTK_CONTAINER(pWidget),
            [](GtkWidget* pChild, gpointer pData) {
                CollectGtkLabels(pChild, *static_cast<std::vector<std::string>*>(pData));
            },
            &texts);
}

// Every text a window shows: titles, labels, tool tips, list headers and items.
void CollectTexts(wxWindow* pWindow, std::vector<std::string>& texts) {
    if (auto* pTop = wxDynamicCast(pWindow, wxTopLevelWindow))
        texts.push_back(Utf8(pTop->GetTitle()));
    else if (!dynamic_cast<CPictureButton*>(pWindow)) // its caption names its pictures, unseen
        texts.push_back(Utf8(pWindow->GetLabel()));
    // A window without a tip adds an empty string. That does no harm: it has no Cyrillic, and
    // EnglishTexts stores no empty text.
    texts.push_back(Utf8(pWindow->GetToolTipText()));
    if (auto* pList = wxDynamicCast(pWindow, wxListCtrl)) {
        for (int nCol = 0; nCol < pList->GetColumnCount(); ++nCol) {
            wxListItem item;
            // The mask tells GetColumn which fields of the item are wanted.
            item.SetMask(wxLIST_MASK_TEXT);
            pList->GetColumn(nCol, item);
            texts.push_back(Utf8(item.GetText()));
            for (long nRow = 0; nRow < pList->GetItemCount(); ++nRow)
                texts.push_back(Utf8(pList->GetItemText(nRow, nCol)));
        }
    }
    if (auto* pCombo = wxDynamicCast(pWindow, wxComboBox))
        for (unsigned i = 0; i < pCombo->GetCount(); ++i)
            texts.push_back(Utf8(pCombo->GetString(i)));
    for (wxWindow* pChild : pWindow->GetChildren())
        CollectTexts(pChild, texts);
}

void CollectMenu(const wxMenu& menu, std::vector<std::string>& texts) {
    // Takes the label without mnemonic marks and accelerator. Submenus are not entered.
    for (const wxMenuItem* pItem : menu.GetMenuItems())
        texts.push_back(Utf8(pItem->GetItemLabelText()));
}

// The title and the buttons of the file dialog as GTK shows them; the dialog is cancelled.
class CFileDialogTexts : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so the scope of the object decides which
    // dialogs it sees. The vector is held by reference and must outlive it.
    explicit CFileDialogTexts(std::vector<std::string>& texts) : m_texts(texts) { Register(); }
    ~CFileDialogTexts() override { Unregister(); }
    bool m_bSeen = false;

protected:
    int Enter(wxDialog* pDlg) override {
        auto* pFiles = wxDynamicCast(pDlg, wxFileDialog);
        // wxID_NONE lets any other dialog run as usual.
        if (!pFiles)
            return wxID_NONE;
        m_bSeen = true;
        GtkWidget* pWidget = pFiles->GetHandle();
        m_texts.emplace_back(gtk_window_get_title(GTK_WINDOW(pWidget)));
        for (int nResponse : {GTK_RESPONSE_ACCEPT, GTK_RESPONSE_CANCEL})
            if (GtkWidget* pButton = gtk_dialog_get_widget_for_response(GTK_DIALOG(pWidget), nResponse))
                CollectGtkLabels(pButton, m_texts);
        // Any value but wxID_NONE becomes the result of ShowModal, and the dialog is never shown.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<std::string>& m_texts;
};

// The real OK/Cancel box as GTK shows it: every label, then Cancel.
void CollectBox(CZelkorWindow& window, std::vector<std::string>& texts, bool& bFound) {
    bFound = false;
    // ShowMessageBox does not return until the box is answered, so the timer reads and answers it
    // from inside the box's own event loop.
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* pToplevels = gtk_window_list_toplevels();
        for (GList* p = pToplevels; p; p = p->next) {
            GtkWidget* pWidget = GTK_WIDGET(p->data);
            // Tries again at the next tick, 100 ms later, while no visible message dialog exists.
            if (!GTK_IS_MESSAGE_DIALOG(pWidget) || !gtk_widget_get_visible(pWidget))
                continue;
            bFound = true;
            texts.emplace_back(gtk_window_get_title(GTK_WINDOW(pWidget)));
            CollectGtkLabels(pWidget, texts);
            gtk_dialog_response(GTK_DIALOG(pWidget), GTK_RESPONSE_CANCEL);
            break;
        }
        // The list belongs to the caller, the windows in it do not.
        g_list_free(pToplevels);
        if (bFound)
            timer.Stop();
    });
    timer.Start(100);
    window.ShowMessageBox(Tr("Укажите тип микроконтролера!"), kBoxOkCancel);
    // Covers the case where no box was found and the handler never stopped the timer.
    timer.Stop();
}

// The program as started from a desktop whose locale is "C", speaking the language of the
// parameter.
class COneLanguageTest : public CGuiTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        // These three variables would take precedence over LANG, so they must go for "C" to count.
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        // The language is chosen before the fixture's own SetUp runs.
        EXPECT_TRUE(UseWindowLanguage(GetParam()));
        CGuiTest::SetUp();
    }
    // Language, translations, environment and C locale belong to the whole process, so they are
    // reset for the tests that follow, after the fixture has finished with its window.
    void TearDown() override {
        CGuiTest::TearDown();
        UseLanguage(kLangRussian);
        wxTranslations::Set(nullptr);
        unsetenv("LANGUAGE");
        unsetenv("LANG");
        std::setlocale(LC_ALL, "C");
    }
};

} // namespace

// Gathers all texts first and judges them together at the end, so one failure lists every wrong
// text. Each step needs the window that StartShown brings up.
TEST_P(COneLanguageTest, NoWindowShowsATextOfTheOtherLanguage) {
    const bool bEnglish = std::string(GetParam()) == kLangEnglish;
    const std::set<std::string> english = EnglishTexts();
    // With an empty catalogue the Russian run would find nothing wrong and pass without having
    // checked anything.
    ASSERT_GT(english.size(), 100u) << "no catalogue read from " << ZELKOR_EN_PO;
    StartShown();

    std::vector<std::string> texts;
    CollectTexts(m_pWindow, texts);
    {
        wxMenu window, ports;
        m_pWindow->FillWindowMenu(window);
        m_pWindow->FillPortMenu(ports, 0);
        CollectMenu(window, texts);
        CollectMenu(ports, texts);
    }
    // The dialogs are built in the current language and read without being shown.
    for (wxDialog* pDlg : std::initializer_list<wxDialog*>{
             new CAboutWindow(m_pWindow), new CEraseOptionsWindow(m_pWindow), new CSpiStatusWindow(m_pWindow),
             new CPortDeviceWindow(m_pWindow, 2, "/dev/ttyUSB0", {}),
             new CConfigWindow(m_pWindow, Tr("Конфигурация HEX файла: ") + std::string("PIC16F84A"), {})}) {
        CollectTexts(pDlg, texts);
        pDlg->Destroy();
    }
    m_pWindow->ShowHelp();
    ASSERT_NE(m_pWindow->HelpWindow(), nullptr);
    CollectTexts(m_pWindow->HelpWindow(), texts);
    // The page title is added by hand, apart from the texts the walk collects.
    texts.push_back(Utf8(m_pWindow->HelpWindow()->PageTitle()));
    {
        // The block ends the hook before the message box is raised.
        CFileDialogTexts files(texts);
        m_pWindow->Engine().OnChooseHex();
        EXPECT_TRUE(files.m_bSeen) << "no file dialog";
    }
    bool bBox = false;
    CollectBox(*m_pWindow, texts, bBox);
    EXPECT_TRUE(bBox) << "no box came up";

    std::vector<std::string> wrong;
    for (const std::string& strText : texts) {
        // The rules differ by language. In English any Cyrillic letter is wrong; in Russian only a
        // text equal as a whole to a catalogue entry is, so Latin names the catalogue does not
        // list may appear.
        if (bEnglish ? HasCyrillic(strText) : english.count(strText) > 0)
            wrong.push_back(strText);
    }
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    if (!bEnglish) {
        // GTK's own texts: the file dialog's and the box's buttons, in Russian too.
        for (const char* pszEnglish : {"Cancel", "_Cancel", "Open", "_Open", "Select a file"})
            EXPECT_EQ(std::count(texts.begin(), texts.end(), pszEnglish), 0) << pszEnglish;
    }
}

// Any value other than kLangEnglish is judged by the Russian rules.
INSTANTIATE_TEST_SUITE_P(Languages, COneLanguageTest, ::testing::Values("en", "ru"));
