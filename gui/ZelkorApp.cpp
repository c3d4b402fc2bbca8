#include "gui/ZelkorApp.h"

#include "app/Translate.h"
#include "app/WindowCommandLine.h"
#include "gui/ZelkorWindow.h"
#include "sim/SimRunners.h"
#include "sim/SimStateFile.h"
#include "sim/Simulator.h"

#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>
#include <wx/uilocale.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

CZelkorApp::CZelkorApp() = default;
CZelkorApp::~CZelkorApp() = default;

bool UseDesktopLocale() {
    // The toolkit leaves the C library in the "C" locale; the desktop's locale lets GTK's own
    // catalogues label the stock buttons of boxes and the file dialog in the desktop's language.
    return wxUILocale::UseDefault();
}

bool UseWindowLanguage(const std::string& strLang) {
    // GTK labels the stock buttons of boxes and the file dialog from its own catalogues, through
    // the C library: they speak the program's language whatever the desktop's is (LANG=C, a
    // language the program has no texts in, a locale that is not installed), through LANGUAGE,
    // which the C library reads in any locale but "C".
    UseDesktopLocale();
    setenv("LANGUAGE", strLang.c_str(), 1);
    const char* pszMessages = std::setlocale(LC_MESSAGES, nullptr);
    if (pszMessages && (std::strcmp(pszMessages, "C") == 0 || std::strcmp(pszMessages, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // The engine's texts and the window's own.
    const bool bLoaded = UseLanguage(strLang);
    // The layout's labels through the toolkit's translations, from the same catalogue. The
    // toolkit's own catalogue stays out: it would rename the layout's English labels (OK, Help).
    auto* pTranslations = new wxTranslations();
    wxTranslations::Set(pTranslations);
    for (const std::string& strDir : CatalogueDirectories())
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(strDir));
    if (CurrentLanguage() == kLangEnglish) {
        pTranslations->SetLanguage(wxLANGUAGE_ENGLISH);
        pTranslations->AddCatalog("zelkor", wxLANGUAGE_RUSSIAN);
    } else {
        pTranslations->SetLanguage(wxLANGUAGE_RUSSIAN);
    }
    return bLoaded;
}

bool CZelkorApp::OnInit() {
    // The program's name as the desktop knows it (its window class); message boxes are captioned
    // with the application's name as users see it.
    SetAppName("zelkor");
    SetAppDisplayName("Zelkor");

    // main() has checked the arguments already; toolkit options are gone from argv by now.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i].utf8_string());
    CGuiOptions options;
    std::string strError;
    if (!ParseGuiCommandLine(args, options, strError)) {
        std::fprintf(stderr, "zelkor: %s\n", strError.c_str());
        return false;
    }
    m_bSimulate = options.bSimulate;
    m_strSimState = options.strSimState;
    const bool bLangChosen = !options.strLang.empty();
    const std::string strLang = bLangChosen ? options.strLang : LanguageOfEnvironment();
    if (!UseWindowLanguage(strLang) && bLangChosen)
        std::fprintf(stderr,
                     "zelkor: no catalogue of the English texts (zelkor.mo) found: texts stay Russian\n");

    auto* pWindow = new CZelkorWindow();
    if (m_bSimulate) {
        if (!StartSimulator()) {
            pWindow->Destroy();
            return false;
        }
        CSessionSettings settings;
        settings.portDevices["COM1"] = m_pSimRunner->SlavePath();
        pWindow->Engine().ApplySettings(settings);
        pWindow->m_onEnded = [this] { EndSimulator(); };
    }
    if (!options.strRecord.empty() && !pWindow->RecordSession(options.strRecord)) {
        std::fprintf(stderr, "zelkor: cannot write the record %s\n", options.strRecord.c_str());
        pWindow->Destroy();
        return false;
    }
    SetTopWindow(pWindow);
    // Ctrl+C in the terminal and a plain kill end the program like the close box, in every
    // state, the start-up's box included: settings and the simulated chip are saved.
    pWindow->WatchStopSignals();
    pWindow->StartUp(HexFileArgument(options.strHexFile));
    pWindow->Show();
    return true;
}

int CZelkorApp::OnExit() {
    EndSimulator();
    return wxApp::OnExit();
}

bool CZelkorApp::StartSimulator() {
    m_pSim = std::make_unique<CSimulator>();
    // Refused at the start rather than losing the simulated chip at the end.
    std::string strWhy;
    if (!m_strSimState.empty() && !CanUseStateFile(m_strSimState, strWhy)) {
        std::fprintf(stderr, "zelkor: cannot use the simulator state %s: %s\n", m_strSimState.c_str(),
                     strWhy.c_str());
        return false;
    }
    if (!m_strSimState.empty() && wxFileExists(wxString::FromUTF8(m_strSimState)) &&
        !m_pSim->LoadState(m_strSimState)) {
        std::fprintf(stderr, "zelkor: cannot read the simulator state %s\n", m_strSimState.c_str());
        return false;
    }
    // The demo box takes plausible time to program and to scan, so the window shows its progress.
    m_pSim->m_nProgramMicrosPerWord = kDefaultProgramMicrosPerWord;
    m_pSim->m_nScanMicrosPerCell = kDefaultScanMicrosPerCell;
    m_pSimRunner = std::make_shared<CSimPtyRunner>(*m_pSim);
    if (!m_pSimRunner->Start(true)) {
        std::fprintf(stderr, "zelkor: cannot start the simulator on a pseudo-terminal\n");
        return false;
    }
    return true;
}

void CZelkorApp::EndSimulator() {
    if (!m_pSimRunner)
        return;
    // The window has stopped the link before this runs.
    m_pSimRunner->Stop();
    if (!m_strSimState.empty() && !m_pSim->SaveState(m_strSimState))
        std::fprintf(stderr, "zelkor: cannot write the simulator state %s\n", m_strSimState.c_str());
    m_pSimRunner.reset();
}
