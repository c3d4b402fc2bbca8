#include "platform/Signals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<CEvent*> g_pStopEvent{nullptr};
volatile std::sig_atomic_t g_nCaughtSignal = 0;
// SIGHUP ignored when the program started (nohup): the user asked it to outlive the terminal.
volatile std::sig_atomic_t g_bHangUpIgnored = 0;

extern "C" void OnStopSignal(int nSignal) {
    g_nCaughtSignal = nSignal;
    // The program is ending now; one more request does not wait for it.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!g_bHangUpIgnored)
        std::signal(SIGHUP, SIG_DFL);
    if (CEvent* pEvent = g_pStopEvent.load())
        pEvent->SetEventFromSignalHandler();
}

} // namespace

void RouteStopSignals(CEvent* pEvent) {
    static_assert(std::atomic<CEvent*>::is_always_lock_free);
    static const bool s_bHangUpIgnored = [] {
        struct sigaction old = {};
        return sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }();
    g_bHangUpIgnored = s_bHangUpIgnored ? 1 : 0;
    if (pEvent) {
        g_nCaughtSignal = 0;
        pEvent->AllowSignalHandler();
    }
    g_pStopEvent.store(pEvent);
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    // All three are held off while the handler runs, so it runs once for them.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    // Interrupted system calls go on: the waits that must end wait on the event as well.
    action.sa_flags = SA_RESTART;
    action.sa_handler = pEvent ? &OnStopSignal : SIG_DFL;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A hang-up (the terminal closed, an SSH session lost) ends the work as SIGTERM does.
    if (!s_bHangUpIgnored)
        sigaction(SIGHUP, &action, nullptr);
}

int CaughtStopSignal() {
    return g_nCaughtSignal;
}
