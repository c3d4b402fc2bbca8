#include "platform/Signals.h"

#include "platform/win32/ConsoleControl.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<CEvent*> g_pStopEvent{nullptr};
std::atomic<int> g_nCaughtSignal{0};
// Set once the routed work has ended; a close, log-off or shut-down handler waits for it.
HANDLE g_hWorkEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI OnConsoleControl(DWORD dwType) {
    return HandleConsoleControl(dwType);
}

} // namespace

// Ctrl+C is SIGINT; Ctrl+Break and the console being closed stand for SIGTERM.
int HandleConsoleControl(unsigned long dwType) {
    CEvent* pEvent = g_pStopEvent.load();
    // The program is ending now; one more request does not wait for it.
    if (!pEvent || g_nCaughtSignal.load() != 0)
        return FALSE;
    g_nCaughtSignal.store(dwType == CTRL_C_EVENT ? SIGINT : SIGTERM);
    pEvent->SetEventFromSignalHandler();
    // Windows ends the process when the handler returns from these: the settings, the link's stop
    // and the simulated chip are left in order first.
    if (dwType == CTRL_CLOSE_EVENT || dwType == CTRL_LOGOFF_EVENT || dwType == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_hWorkEnded, kConsoleEndWaitMs);
    return TRUE;
}

void RouteStopSignals(CEvent* pEvent) {
    if (pEvent) {
        g_nCaughtSignal.store(0);
        ResetEvent(g_hWorkEnded);
    }
    g_pStopEvent.store(pEvent);
    static bool s_bInstalled = false;
    if (pEvent && !s_bInstalled)
        s_bInstalled = SetConsoleCtrlHandler(&OnConsoleControl, TRUE) != FALSE;
    else if (!pEvent && s_bInstalled)
        s_bInstalled = SetConsoleCtrlHandler(&OnConsoleControl, FALSE) == FALSE;
    if (!pEvent)
        SetEvent(g_hWorkEnded);
}

int CaughtStopSignal() {
    return g_nCaughtSignal.load();
}
