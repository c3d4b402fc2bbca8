// The window in English: the layout's labels, the tool tips, the title, the help page, and no label
// cut off by its control; the Russian window keeps its labels whole too.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "app/Translate.h"
#include "gui/PortDeviceDialog.h"
#include "gui/SmallDialogs.h"
#include "gui/ZelkorApp.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/xrc/xmlres.h>

#include <clocale>
#include <cstdlib>

namespace {

std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// The window in the language of the test's parameter, as `zelkor --lang LANG` makes it.
class CGuiLanguageTest : public CGuiTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EXPECT_TRUE(UseWindowLanguage(GetParam(), true));
        CGuiTest::SetUp();
    }
    void TearDown() override {
        CGuiTest::TearDown();
        UseLanguage(kLangRussian);
        wxTranslations::Set(nullptr);
        unsetenv("LANGUAGE");
        std::setlocale(LC_ALL, "C");
    }
};

using CGuiEnglishTest = CGuiLanguageTest;

// Where the text of a labelled control does not fit the control, as "what it shows" and "why".
void CollectClipped(wxWindow* pWindow, std::vector<std::string>& clipped) {
    for (wxWindow* pChild : pWindow->GetChildren()) {
        CollectClipped(pChild, clipped);
        const bool bMarked = wxDynamicCast(pChild, wxCheckBox) || wxDynamicCast(pChild, wxRadioButton);
        if (!bMarked && !wxDynamicCast(pChild, wxStaticBox) && !wxDynamicCast(pChild, wxStaticText) &&
            !wxDynamicCast(pChild, wxButton))
            continue;
        const wxString strLabel = wxControl::RemoveMnemonics(pChild->GetLabel());
        if (strLabel.empty() || !pChild->IsShown())
            continue;
        const wxSize size = pChild->GetSize();
        const wxSize text = pChild->GetTextExtent(strLabel);
        // A check box or radio button also needs room for its mark beside the text: GTK's best
        // width for it is exactly that.
        const wxSize need(bMarked ? pChild->GetBestSize().x : text.x, text.y);
        if (need.x > size.x || need.y > size.y)
            clipped.push_back(Utf8(strLabel) + ": needs " + std::to_string(need.x) + "x" +
                              std::to_string(need.y) + ", has " + std::to_string(size.x) + "x" +
                              std::to_string(size.y));
    }
}

} // namespace

TEST_P(CGuiLanguageTest, NoLabelIsCutOff) {
    StartShown();
    std::vector<std::string> clipped;
    CollectClipped(m_pWindow, clipped);
    CAboutWindow about(m_pWindow);
    CollectClipped(&about, clipped);
    CEraseOptionsWindow erase(m_pWindow);
    CollectClipped(&erase, clipped);
    CSpiStatusWindow spi(m_pWindow);
    CollectClipped(&spi, clipped);
    CPortDeviceWindow device(m_pWindow, 1, "/dev/ttyUSB0", {});
    CollectClipped(&device, clipped);
    EXPECT_TRUE(clipped.empty()) << ::testing::PrintToString(clipped);
}

INSTANTIATE_TEST_SUITE_P(Languages, CGuiLanguageTest, ::testing::Values("en", "ru"));
INSTANTIATE_TEST_SUITE_P(English, CGuiEnglishTest, ::testing::Values("en"));

TEST_P(CGuiEnglishTest, LayoutTipsTitleAndHelpInEnglish) {
    StartShown();
    auto label = [&](const char* pszName) {
        wxWindow* p = m_pWindow->FindWindow(wxXmlResource::GetXRCID(pszName));
        return p ? Utf8(p->GetLabel()) : std::string("(none)");
    };
    EXPECT_EQ(label("IDC_PORT_FRAME"), "Port");
    EXPECT_EQ(label("IDC_CHIP_FRAME"), "Chip type");
    EXPECT_EQ(label("IDC_HEX_FRAME"), "HEX file to load");
    EXPECT_EQ(label("IDC_OPEN_HEX"), "Open");
    EXPECT_EQ(label("IDC_VDD_FRAME"), "Vdd"); // the same in both languages
    EXPECT_EQ(Utf8(Button(IDC_VERIF)->GetToolTipText()), "Compare the HEX file with its image in memory");
    EXPECT_EQ(Utf8(m_pWindow->GetTitle()), "Zelkor  programmer"); // no port opened

    CSpiStatusWindow spi(m_pWindow);
    EXPECT_EQ(Utf8(spi.GetTitle()), "Loading the STATUS register");
    EXPECT_EQ(Utf8(spi.WpenBox()->GetLabel()), "Set bit 7  WPEN");
    EXPECT_EQ(Utf8(CEraseOptionsWindow(m_pWindow).GetTitle()), "Program memory erase options");

    Button(ID_HELP)->Click();
    ASSERT_NE(m_pWindow->HelpWindow(), nullptr);
    EXPECT_EQ(Utf8(m_pWindow->HelpWindow()->GetTitle()), "Zelkor programmer — help");
    EXPECT_EQ(Utf8(m_pWindow->HelpWindow()->PageTitle()), "Zelkor programmer — help");
}
