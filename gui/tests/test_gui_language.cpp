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
#include <wx/dcclient.h>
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
        EXPECT_TRUE(UseWindowLanguage(GetParam()));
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

// The status area wraps its text at its width: the longest texts an operation leaves there still
// fit its height in English.
TEST_P(CGuiEnglishTest, LongestStatusTextsFitTheStatusArea) {
    StartShown();
    const char* const texts[] = {
        // a mismatch in the data memory at Vddmin, the address a PIC18's
        "Check at Vddmin.\nThe data in the data memory do not match!\n\nAddress (in the HEX file):  "
        "0xF000FE\n"
        "Read from the HEX file  0xFF\nRead from the memory    0x0",
        // the load's results
        "HEX file loaded\n\nCheck at Vddmin: no mismatches except those reported\nCheck at Vddmax: OK\n"
        "The HEX file holds no CFG!",
        "HEX file loaded\nCheck at Vddmin and Vddmax: no mismatches except those reported",
        "The data in the HEX file and in the microcontroller's memory match, except those reported.",
        // a blank check of an SPI EEPROM, and of a PIC18 with a configuration byte not blank
        "Blank check  finished\nThe memory is blank (except the cells reported), STATUS register=0x8C",
        "Blank check  finished\nThe program memory is blank (except the cells reported)\n"
        "The data memory is blank (except the cells reported)\nThe ID cells are blank (except the cells "
        "reported)\nConfiguration byte at addr 300001:  27\nthe other configuration bytes have their factory "
        "values",
        // the programmer's longest error after the operation's prefix
        "Programming: Error 25. The I2C EEPROM does not accept the control word (no ask within 30ms)",
        "Check: Error 2. A FLASH operation command was received for a microcontroller that does not have it",
        // the HEX check's longest
        "In line 123456 of the HEX file the record's data cross the boundary of a 64-kilobyte segment.",
        "An address in the HEX file exceeds the highest one of the chosen EEPROM type. See the line with the "
        "address 0x1FFFF",
        "Cannot program the data memory cell!\n\nAddress (in the HEX file):  0x4210\n"
        "Programming the word    0xFF\nRead from the memory    0x0",
    };
    wxStaticText* pStatus = m_pWindow->StatusText();
    for (const char* pszText : texts) {
        m_pWindow->ShowStatusText(pszText);
        wxClientDC dc(pStatus);
        dc.SetFont(pStatus->GetFont());
        const wxSize text = dc.GetMultiLineTextExtent(pStatus->GetLabel());
        EXPECT_LE(text.y, pStatus->GetSize().y) << pszText << "\nwrapped:\n" << Utf8(pStatus->GetLabel());
        EXPECT_LE(text.x, pStatus->GetSize().x) << pszText;
    }
}
