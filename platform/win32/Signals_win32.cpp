#include "platform/Signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<CEvent*> g_pStopEvent{nullptr};
std::atomic<int> g_nCaughtSignal{0};

// Ctrl+C is SIGINT; Ctrl+Break and the console being closed stand for SIGTERM.
BOOL WINAPI OnConsoleControl(DWORD dwType) {
    CEvent* pEvent = g_pStopEvent.load();
    // The program is ending now; one more request does not wait for it.
    if (!pEvent || g_nCaughtSignal.load() != 0)
        return FALSE;
    g_nCaughtSignal.store(dwType == CTRL_C_EVENT ? SIGINT : SIGTERM);
    pEvent->SetEventFromSignalHandler();
    return TRUE;
}

} // namespace

void RouteStopSignals(CEvent* pEvent) {
    if (pEvent)
        g_nCaughtSignal.store(0);
    g_pStopEvent.store(pEvent);
    static bool s_bInstalled = false;
    if (pEvent && !s_bInstalled)
        s_bInstalled = SetConsoleCtrlHandler(&OnConsoleControl, TRUE) != FALSE;
    else if (!pEvent && s_bInstalled)
        s_bInstalled = SetConsoleCtrlHandler(&OnConsoleControl, FALSE) == FALSE;
}

int CaughtStopSignal() {
    return g_nCaughtSignal.load();
}
