// zelkor.exe: the Zelkor host's window on Windows.
//   zelkor.exe [--simulate [--sim-state FILE]]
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

namespace {

CSimulator* g_pSim = nullptr;

std::unique_ptr<CSerialPort> CreateSimPort() {
    // The demo box takes plausible time to program and to scan, so the window shows its progress.
    return std::make_unique<CSimDirectPort>(*g_pSim, true);
}

// To the console the program was started from, if any; else in a box.
void ReportError(const std::string& strText) {
    const std::string strLine = "zelkor: " + strText + "\n";
    HANDLE hErr = GetStdHandle(STD_ERROR_HANDLE);
    DWORD dwWritten = 0;
    if (hErr && hErr != INVALID_HANDLE_VALUE &&
        WriteFile(hErr, strLine.data(), static_cast<DWORD>(strLine.size()), &dwWritten, nullptr))
        return;
    MessageBoxW(nullptr, WideFromUtf8(strText).c_str(), ProgramCaption().c_str(), MB_OK | MB_ICONEXCLAMATION);
}

const char kUsage[] = "usage: zelkor [--simulate [--sim-state FILE]]";

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Messages and the console's Ctrl+C and close reach the console of a start from one.
    AttachConsole(ATTACH_PARENT_PROCESS);

    int nArgs = 0;
    LPWSTR* ppArgs = CommandLineToArgvW(GetCommandLineW(), &nArgs);
    bool bSimulate = false;
    std::string strSimState;
    bool bStateGiven = false;
    for (int i = 1; i < nArgs; ++i) {
        const std::string strArg = Utf8FromWide(ppArgs[i]);
        if (strArg == "--simulate") {
            bSimulate = true;
        } else if (strArg == "--sim-state" && i + 1 < nArgs) {
            strSimState = Utf8FromWide(ppArgs[++i]);
            bStateGiven = true;
        } else if (strArg.rfind("--sim-state=", 0) == 0) {
            strSimState = strArg.substr(12);
            bStateGiven = true;
        } else if (strArg == "-h" || strArg == "--help") {
            ReportError(kUsage);
            return 0;
        } else {
            ReportError("unknown option '" + strArg + "'\n" + kUsage);
            return 2;
        }
    }
    LocalFree(ppArgs);
    if (bStateGiven && !bSimulate) {
        ReportError("--sim-state needs --simulate");
        return 2;
    }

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
    window.WatchConsole();
    window.StartUp();
    return window.RunMessageLoop();
}
