// A handshake between the engine's thread and the link's reader thread: "move into the receive
// queue whatever the port holds now, and say when you have". The engine asks before it declares a
// reply time-out, so that bytes that reached the port in time are never lost to a reader that had
// no chance to run yet (the process was stopped and continued, or the reader was slow to be
// scheduled).
#pragma once

#include "platform/Sync.h"
#include "platform/Types.h"

#include <atomic>

class CReaderDrain {
public:
    // Before a reader thread starts: it counts as running, with nothing asked of it.
    void ReaderStarting();
    // The reader thread, once it takes no more bytes (a break, a failed port, the stop): every
    // request, open or later, is over at once.
    void ReaderEnded();

    // Asks the reader and waits until it has answered, until it has ended, or until one of the
    // manual-reset events (at most MAX_WAIT_EVENTS - 1) is signalled, at most dwMaxWaitMs. true
    // when the reader answered.
    bool Request(CEvent* const* ppEvents, int nEvents, DWORD dwMaxWaitMs);

    // Reader thread: the requests asked so far, taken before the read that answers them.
    unsigned Asked() const { return m_nAsked.load(); }
    // Reader thread: the read that began after Asked() gave nAsked has put its bytes in the queue.
    void Answer(unsigned nAsked);

    // What the reader's port wait watches in place of the stop event: a request sets it, and so
    // does the stop, after the stop event (manual-reset).
    CEvent m_evWake{false, true};

private:
    bool Answered(unsigned nAsk) const { return static_cast<int>(m_nAnswered.load() - nAsk) >= 0; }

    std::atomic<unsigned> m_nAsked{0};
    std::atomic<unsigned> m_nAnswered{0};
    std::atomic<bool> m_bRunning{false};
    CEvent m_evAnswered{false, false};
};
