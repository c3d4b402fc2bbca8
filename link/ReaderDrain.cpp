/*
 * Matches requests to answers by number: Request takes the next number and wakes the reader, and
 * Answer publishes the number its read covered, which settles every request up to it.
 */
#include "link/ReaderDrain.h"

#include <algorithm>
#include <chrono>

void CReaderDrain::ReaderStarting() {
    m_nAnswered.store(m_nAsked.load());
    m_evAnswered.ResetEvent();
    m_evWake.ResetEvent();
    m_bRunning.store(true);
}

void CReaderDrain::ReaderEnded() {
    // Cleared before the signal, so that a Request woken by it sees the reader gone instead of
    // waiting again.
    m_bRunning.store(false);
    m_evAnswered.SetEvent();
}

void CReaderDrain::Answer(unsigned nAsked) {
    if (Answered(nAsked))
        return;
    m_nAnswered.store(nAsked);
    m_evAnswered.SetEvent();
}

bool CReaderDrain::Request(CEvent* const* ppEvents, int nEvents, DWORD dwMaxWaitMs) {
    using Clock = std::chrono::steady_clock;
    if (!m_bRunning.load() || nEvents < 0 || nEvents >= MAX_WAIT_EVENTS)
        return false;
    const unsigned nAsk = m_nAsked.fetch_add(1) + 1;
    m_evWake.SetEvent();
    CEvent* waitSet[MAX_WAIT_EVENTS] = {&m_evAnswered};
    std::copy(ppEvents, ppEvents + nEvents, waitSet + 1);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMaxWaitMs);
    for (;;) {
        if (Answered(nAsk))
            return true;
        if (!m_bRunning.load())
            return false;
        // Rounded up: with 0.3 ms left it waits 1 ms more instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        const int nWait = WaitForAnyEvent(waitSet, nEvents + 1, static_cast<DWORD>(left));
        // An answer to an older request wakes this one too: look again.
        if (nWait == 0 || nWait == WAIT_RESULT_TIMEOUT)
            continue;
        // Any other wake-up ends the request, but an answer already in still counts.
        return Answered(nAsk);
    }
}
