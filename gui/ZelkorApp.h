// The application object: parses the command line, starts the simulator when asked, and shows the
// main window; the application ends when the window closes.
#pragma once

#include <wx/app.h>

#include <memory>
#include <string>

class CSimulator;
class CSimPtyRunner;

class CZelkorApp : public wxApp {
public:
    CZelkorApp();
    ~CZelkorApp() override;
    bool OnInit() override;
    int OnExit() override;

private:
    bool StartSimulator();
    void EndSimulator();

    bool m_bSimulate = false;
    std::string m_strSimState;
    std::unique_ptr<CSimulator> m_pSim;
    std::shared_ptr<CSimPtyRunner> m_pSimRunner; // shared: its deleter is bound where it is made
};

wxDECLARE_APP(CZelkorApp);

// Takes the locale of the environment (LANG, LC_*) for the program, once the toolkit is up; false
// when that locale is not installed.
bool UseDesktopLocale();

// Takes the desktop's locale and speaks strLang ("en" or "ru") in the engine's texts, the layout's
// labels and, as far as GTK has them, the stock buttons and the file dialog, whatever language the
// desktop speaks. false when English was asked for and its catalogue could not be read.
bool UseWindowLanguage(const std::string& strLang);
