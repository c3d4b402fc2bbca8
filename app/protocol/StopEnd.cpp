// The end of an operation that a stop request cut short: the programmer is left where a normal end
// leaves it, so that the next operation (of this program or the next) finds it waiting for a
// command.
#include "app/ZelkorDlg.h"

#include <algorithm>
#include <chrono>

namespace {

// Bytes that follow one another on the line (the rest of a failure report, a read stream) come
// well within this gap; a line quiet for that long has nothing more to say.
constexpr DWORD kQuietGapMs = 100;

constexpr DWORD kPaintSliceMs = 50;

// A stop does not wait longer than this for the line to go quiet after the owed reply: a read
// stream, which nothing can cut short, may run for a minute. What it still sends is left for the
// next operation's first exchange.
constexpr DWORD kStopDrainMs = 1000;

// The longest a stream left behind can run (the largest chip read at the line rate).
constexpr DWORD kStaleStreamMs = 120000;

} // namespace

void CZelkorDlg::OpenStream(BYTE byCommand) {
    SendByte(byCommand);
    m_openStream = EStream::kChunks;
}

void CZelkorDlg::CloseStream() {
    SendByte(kCmdEndStream);
    m_openStream = EStream::kNone;
}

CZelkorDlg::EReceive CZelkorDlg::ReceiveQuietly(BYTE* pby, DWORD nTimeoutMs) {
    using Clock = std::chrono::steady_clock;
    if (m_pReplySource) {
        // A programmer in this thread: its byte is there at once, or not at all.
        BYTE by = 0;
        if (!m_pReplySource->NextReply(nTimeoutMs, &by))
            return EReceive::kNothing;
        *pby = by;
        if (m_pfnTraceByte)
            m_pfnTraceByte(m_pTraceContext, FALSE, by);
        return EReceive::kReceived;
    }
    if (m_nRxTakenNext < m_nRxTakenEnd)
        return HandOutTakenByte(pby);
    CEvent* events[2] = {&m_link.m_rxQueue.m_evData, &m_hStopEvent};
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return EReceive::kNothing;
        const int nWait =
            WaitForAnyEvent(events, 2, static_cast<DWORD>(std::min<long long>(left, kPaintSliceMs)));
        if (nWait == 0) {
            if (TakeQueuedByte(pby) == EReceive::kReceived)
                return EReceive::kReceived;
            continue;
        }
        if (nWait == 1 || nWait == WAIT_RESULT_FAILED)
            return EReceive::kNothing; // the link is being stopped
        m_pHost->KeepPainting();
    }
}

bool CZelkorDlg::SettleLine(DWORD nFirstMs, DWORD nLimitMs) {
    using Clock = std::chrono::steady_clock;
    BYTE by;
    if (ReceiveQuietly(&by, nFirstMs) != EReceive::kReceived)
        return true;
    for (const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(nLimitMs);
         ReceiveQuietly(&by, kQuietGapMs) == EReceive::kReceived;) {
        if (Clock::now() >= limit)
            return false;
    }
    return true;
}

void CZelkorDlg::EndOnStop() {
    // Stopped before its first exchange: the programmer has heard nothing of this operation.
    if (m_bFirstExchange)
        return;
    // The reply the interrupted wait was for, and whatever follows it (a failure report's cell, the
    // rest of a read stream); its work (programming a chunk, a scan) may take up to the time-out.
    const bool bQuiet = SettleLine(
        m_bStopOwesReply ? std::min<DWORD>(m_nReplyTimeoutMs, kReplyTimeoutMs) : kQuietGapMs, kStopDrainMs);
    m_bStopOwesReply = false;
    if (!bQuiet) {
        // Still streaming: a reset now would be answered after the stream, out of turn.
        m_openStream = EStream::kNone;
        return;
    }
    // A chunk stream ends with 0xFF, also where a failure report waits for its decision; a blank
    // scan is told to stop (where it had ended already, that byte is a reset, answered at once).
    if (m_openStream == EStream::kChunks)
        CloseStream();
    else if (m_openStream == EStream::kBlankScan)
        SendByte(kDecisionStop);
    m_openStream = EStream::kNone;
    SettleLine(kQuietGapMs, kStopDrainMs);
    // The closing step.
    SendByte(kCmdReset);
    BYTE byReply;
    if (ReceiveQuietly(&byReply, kReplyTimeoutMs) == EReceive::kReceived) {
        m_pHost->SetProgressPos(0);
        SettleLine(kQuietGapMs, kStopDrainMs);
    }
}

void CZelkorDlg::DropStaleInput() {
    // A programmer in this thread has sent nothing that was not asked for.
    if (m_pReplySource) {
        DropLeftOver();
        return;
    }
    // What the reader has not yet moved from the port into the queue counts too.
    CEvent* ends[2] = {&m_hInterruptEvent, &m_hStopEvent};
    m_link.m_drain.Request(ends, 2, kReplyTimeoutMs);
    if (DropLeftOver() == 0)
        return;
    // Something was on its way: the programmer may still be in a stream (a read that was stopped);
    // it is over once the line has been quiet for a moment.
    CEvent* events[2] = {&m_link.m_rxQueue.m_evData, &m_hStopEvent};
    for (const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStaleStreamMs);
         !IsInterrupted() && std::chrono::steady_clock::now() < limit &&
         WaitForAnyEvent(events, 2, kQuietGapMs) == 0;)
        DropLeftOver();
}
