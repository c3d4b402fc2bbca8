// zelkor.exe: the Zelkor host's window on Windows.
//   zelkor.exe [--simulate [--sim-state FILE]] [--lang en|ru] [FILE.hex]   (--help, --version)
#include "app/Translate.h"
#include "app/WindowCommandLine.h"
#include "platform/Path.h"
#include "platform/win32/Text.h"
#include "sim/SimDirectPort.h"
#include "sim/SimStateFile.h"
#include "sim/Simulator.h"
#include "win32/ZelkorWin.h"

#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

CSimulator* g_pSim = nullptr;

std::unique_ptr<CSerialPort> CreateSimPort() {
    // The demo box takes plausible time to program and to scan, so the window shows its progress.
    return std::make_unique<CSimDirectPort>(*g_pSim, true);
}

// To the console the program was started from, if any (standard error, or standard output for
// what was asked for); else in a box.
void Tell(const std::string& strText, bool bError) {
    const std::string strLine = bError ? "zelkor: " + strText + "\n" : strText;
    HANDLE hOut = GetStdHandle(bError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD dwWritten = 0;
    if (hOut && hOut != INVALID_HANDLE_VALUE &&
        WriteFile(hOut, strLine.data(), static_cast<DWORD>(strLine.size()), &dwWritten, nullptr))
        return;
    MessageBoxW(nullptr, WideFromUtf8(strText).c_str(), ProgramCaption().c_str(),
                MB_OK | (bError ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

void ReportError(const std::string& strText) {
    Tell(strText, true);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Messages and the console's Ctrl+C and close reach the console of a start from one.
    AttachConsole(ATTACH_PARENT_PROCESS);

    int nArgs = 0;
    LPWSTR* ppArgs = CommandLineToArgvW(GetCommandLineW(), &nArgs);
    std::vector<std::string> args;
    for (int i = 1; i < nArgs; ++i)
        args.push_back(Utf8FromWide(ppArgs[i]));
    LocalFree(ppArgs);
    CGuiOptions options;
    std::string strError;
    if (!ParseGuiCommandLine(args, options, strError)) {
        ReportError(strError + " (see zelkor --help)");
        return 2;
    }
    if (options.bHelp) {
        Tell(GuiUsage(), false);
        return 0;
    }
    if (options.bVersion) {
        Tell(std::string("zelkor ") + ZELKOR_VERSION + "\n", false);
        return 0;
    }
    // The texts in the language asked for, else the desktop's.
    const std::string strLang = options.strLang.empty() ? LanguageOfEnvironment() : options.strLang;
    if (!UseLanguage(strLang) && !options.strLang.empty())
        ReportError("no catalogue of the English texts (zelkor.mo) found: texts stay Russian");
    const bool bSimulate = options.bSimulate;
    const std::string strSimState = options.strSimState;

    CSimulator sim;
    if (bSimulate) {
        std::error_code ec;
        // Refused at the start rather than losing the simulated chip at the end.
        std::string strWhy;
        if (!strSimState.empty() && !CanUseStateFile(strSimState, strWhy)) {
            ReportError("cannot use the simulator state " + strSimState + ": " + strWhy);
            return 1;
        }
        if (!strSimState.empty() && std::filesystem::exists(PathFromUtf8(strSimState), ec) &&
            !sim.LoadState(strSimState)) {
            ReportError("cannot read the simulator state " + strSimState);
            return 1;
        }
        sim.m_nProgramMicrosPerWord = kDefaultProgramMicrosPerWord;
        sim.m_nScanMicrosPerCell = kDefaultScanMicrosPerCell;
        g_pSim = &sim;
    }

    CZelkorWin window;
    if (!window.Create()) {
        ReportError("cannot create the window");
        return 1;
    }
    if (bSimulate) {
        CSessionSettings settings;
        settings.fnPortFactory = &CreateSimPort;
        settings.portDevices["COM1"] = CSimDirectPort::kDeviceName;
        window.Engine().ApplySettings(settings);
        window.m_onEnded = [&] {
            // The window has stopped the link before this runs.
            if (!strSimState.empty() && !sim.SaveState(strSimState))
                ReportError("cannot write the simulator state " + strSimState);
        };
    }
    if (!options.strRecord.empty() && !window.RecordSession(options.strRecord)) {
        ReportError("cannot write the record " + options.strRecord);
        return 1;
    }
    window.WatchConsole();
    window.StartUp(HexFileArgument(options.strHexFile));
    return window.RunMessageLoop();
}
