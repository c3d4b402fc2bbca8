#include "app/ZelkorDlg.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// A window that does not run its message loop during an operation still gets a chance to repaint
// this often while the host waits for the programmer.
constexpr DWORD kPaintSliceMs = 50;

// A slice of the reply wait that comes back this much later than it asked for means the host was
// not running (stopped, or the machine asleep), not that the programmer was slow.
constexpr std::chrono::milliseconds kHostAwayMs{500};

// How long the reader thread may take to answer a drain request. It answers within one read of
// the port; the limit only keeps a reader that can no longer answer from holding the time-out.
constexpr DWORD kDrainAnswerMs = 1000;

// Supply code of the set-up packet for a Vdd index: "max" 3, "+5V" 0, "min" 1. A combo without a
// selection (-1) or any other index gets the code of "+5V".
BYTE SupplyCode(int nVddIndex) {
    switch (nVddIndex) {
    case 0:
        return kSupplyMax;
    case 2:
        return kSupplyMin;
    default:
        return kSupply5V;
    }
}

} // namespace

void CZelkorDlg::SendByte(BYTE by) {
    if (m_pfnTraceByte)
        m_pfnTraceByte(m_pTraceContext, TRUE, by);
    if (m_pReplySource)
        m_pReplySource->HostSent(by);
    else
        m_link.m_txQueue.Put(by);
}

CZelkorDlg::EReceive CZelkorDlg::ReceiveByte(BYTE* pby) {
    using Clock = std::chrono::steady_clock;
    if (m_pReplySource)
        return ReceiveFromSource(pby);
    CEvent* events[3] = {&m_hInterruptEvent, &m_link.m_rxQueue.m_evData, &m_hStopEvent};
    // Bytes taken from the queue already count as queued: after an end request, before a stop.
    if (m_nRxTakenNext < m_nRxTakenEnd) {
        if (WaitForAnyEvent(events, 1, 0) == 0)
            return StoppedWithoutReply();
        return HandOutTakenByte(pby);
    }
    // A byte that is already queued is taken without reading the clock: in a long read stream that
    // is nearly every byte. The look at the events keeps their order, an end request first.
    switch (WaitForAnyEvent(events, 3, 0)) {
    case 0:
        return StoppedWithoutReply();
    case 1:
        if (TakeQueuedByte(pby) == EReceive::kReceived)
            return EReceive::kReceived;
        break;
    case 2:
        return EReceive::kNothing;
    default:
        break;
    }
    // Where the last round of the loop began: a stop anywhere in it counts.
    Clock::time_point roundStart = Clock::now();
    Clock::time_point deadline = roundStart + std::chrono::milliseconds(m_nReplyTimeoutMs);
    Clock::time_point nextPaint = roundStart + std::chrono::milliseconds(kPaintSliceMs);
    bool bDrained = false;
    for (;;) {
        // Rounded up, so that the last slice does not spin on a wait of 0 ms.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        DWORD dwSlice = static_cast<DWORD>(std::clamp<long long>(left, 0, kPaintSliceMs));
        // An end request comes first; then the data event, so queued bytes are taken before a stop.
        int nWait = WaitForAnyEvent(events, 3, dwSlice);
        if (nWait == 0)
            return StoppedWithoutReply();
        if (nWait == 1)
            return TakeQueuedByte(pby);
        // The link is being stopped: no byte has come, and none will.
        if (nWait == 2 || nWait == WAIT_RESULT_FAILED)
            return EReceive::kNothing;
        const Clock::time_point now = Clock::now();
        // A round that took far longer than its slice: this process was stopped (SIGSTOP, a
        // debugger) or the machine slept, where the clock counts that. The programmer's time runs
        // only while the host listens, so the time it was away is given back.
        const Clock::duration away = now - roundStart - std::chrono::milliseconds(dwSlice);
        roundStart = now;
        if (away > kHostAwayMs) {
            deadline += away;
            bDrained = false;
        }
        if (now >= deadline) {
            if (bDrained)
                break;
            // Before the programmer counts as silent, whatever it sent in time is taken: the
            // reader moves what the port holds into the queue, and a wait of 0 ms looks at it.
            CEvent* ends[2] = {&m_hInterruptEvent, &m_hStopEvent};
            m_link.m_drain.Request(ends, 2, kDrainAnswerMs);
            bDrained = true;
            // The handshake's own time is no absence: a reader slow to answer must not
            // postpone the time-out again.
            roundStart = Clock::now();
            continue;
        }
        if (now >= nextPaint) {
            m_pHost->KeepPainting();
            nextPaint = now + std::chrono::milliseconds(kPaintSliceMs);
        }
    }
    return ReplyTimedOut();
}

CZelkorDlg::EReceive CZelkorDlg::ReceiveFromSource(BYTE* pby) {
    // A programmer in this thread: its reply is there at once, or never within the time-out.
    if (m_hInterruptEvent.IsSet())
        return StoppedWithoutReply();
    BYTE by = 0;
    if (!m_pReplySource->NextReply(m_nReplyTimeoutMs, &by))
        return ReplyTimedOut();
    *pby = by;
    if (m_pfnTraceByte)
        m_pfnTraceByte(m_pTraceContext, FALSE, by);
    return EReceive::kReceived;
}

CZelkorDlg::EReceive CZelkorDlg::ReplyTimedOut() {
    m_strLastFailure = Tr("Программатор не отвечает.");
    ShowBox(m_strLastFailure, kBoxOk);
    RecordOutcome(EOutcome::kNoResponse);
    return EReceive::kTimedOut;
}

CZelkorDlg::EReceive CZelkorDlg::StoppedWithoutReply() {
    m_bStopOwesReply = true;
    return EReceive::kNothing;
}

CZelkorDlg::EReceive CZelkorDlg::TakeQueuedByte(BYTE* pby) {
    // Everything queued in one go (up to the buffer), handed out one byte a call.
    const int nTaken = m_link.m_rxQueue.Get(m_byRxTaken, static_cast<int>(sizeof m_byRxTaken));
    if (nTaken <= 0)
        return EReceive::kNothing;
    m_nRxTakenNext = 0;
    m_nRxTakenEnd = nTaken;
    return HandOutTakenByte(pby);
}

CZelkorDlg::EReceive CZelkorDlg::HandOutTakenByte(BYTE* pby) {
    const BYTE by = m_byRxTaken[m_nRxTakenNext++];
    *pby = by;
    if (m_pfnTraceByte)
        m_pfnTraceByte(m_pTraceContext, FALSE, by);
    return EReceive::kReceived;
}

void CZelkorDlg::ResetReceive() {
    // A serial server on the network may hold stale bytes of its own.
    m_link.PurgeInput();
    DropLeftOver();
}

int CZelkorDlg::DropLeftOver() {
    // The bytes taken from the queue but not handed out are the oldest of those dropped.
    std::vector<BYTE> dropped(m_byRxTaken + m_nRxTakenNext, m_byRxTaken + m_nRxTakenEnd);
    m_nRxTakenNext = m_nRxTakenEnd = 0;
    std::vector<BYTE> queued;
    if (m_pReplySource)
        m_pReplySource->DropArrived(queued); // what that programmer had sent by now
    else
        m_link.m_rxQueue.Clear(queued);
    dropped.insert(dropped.end(), queued.begin(), queued.end());
    if (m_pfnLeftOver && !dropped.empty())
        m_pfnLeftOver(m_pLeftOverContext, dropped.data(), static_cast<int>(dropped.size()));
    return static_cast<int>(dropped.size());
}

BOOL CZelkorDlg::SetupChip(int nVddIndex, int bCheckChip, BYTE byMode) {
    // Stopped: nothing more is begun.
    if (IsInterrupted())
        return FALSE;
    // An earlier program that ended without its closing step may have left replies on the way.
    if (m_bFirstExchange) {
        m_bFirstExchange = false;
        DropStaleInput();
    }
    ResetReceive();
    m_openStream = EStream::kNone;
    m_pHost->SetProgressPos(0);

    BYTE byReply;
    SendByte(kCmdReset);
    if (ReceiveByte(&byReply) != EReceive::kReceived)
        return FALSE;
    SendByte(kCmdStatus);
    BYTE byStatus;
    if (ReceiveByte(&byStatus) != EReceive::kReceived)
        return FALSE;

    if (bCheckChip == 1) {
        // The programmer judges the seating only for the PIC families 1 to 4.
        if ((byStatus & kStatusSeated) == 0 && m_chip.Traits().bSeatCheck) {
            if (ShowBox(Tr("Возможно неверно установлена микросхема в сокету."),
                        kBoxOkCancel | kBoxDefButton2) != kAnswerOk) {
                RecordOutcome(EOutcome::kFailed);
                return FALSE;
            }
        }
        if ((byStatus & kStatusFirmwareMask) == kFirmwareOld && !m_chip.bOldFirmwareOk) {
            ShowBox(Tr("Выбраный тип микроконтроллера или EEPROM данной версией прошивки "
                       "программатора не поддерживается."),
                    kBoxOk);
            RecordOutcome(EOutcome::kFailed);
            return FALSE;
        }
    }

    const bool bEeprom = m_chip.Traits().nCommandSet == ECommandSet::kSerialEeprom;
    const bool bPic18 = m_chip.Traits().nCommandSet == ECommandSet::kPic18;
    const BYTE byFifth = bEeprom ? m_chip.byBusCode : SupplyCode(nVddIndex);
    const BYTE bySixth = bPic18 ? m_hex.Upper() : static_cast<BYTE>((m_chip.nProgSize >> 15) & 0xFF);
    const BYTE packet[6] = {kCmdSetup, m_chip.byChipSub, m_chip.byChipCode, byMode, byFifth, bySixth};
    for (BYTE by : packet)
        SendByte(by);

    if (ReceiveByte(&byReply) != EReceive::kReceived)
        return FALSE;
    const BYTE bySum = static_cast<BYTE>(m_chip.byChipSub + m_chip.byChipCode + byMode + byFifth + bySixth);
    // A wrong sum ends the operation without a word.
    if (byReply != bySum)
        RecordOutcome(EOutcome::kFailed);
    return byReply == bySum ? TRUE : FALSE;
}

BOOL CZelkorDlg::SetParam(BYTE bySlot, BYTE byValue) {
    if (IsInterrupted())
        return FALSE;
    SendByte(kCmdSetParam);
    SendByte(bySlot);
    BYTE byReply;
    if (ReceiveByte(&byReply) != EReceive::kReceived)
        return FALSE;
    SendByte(byValue);
    return TRUE;
}

BOOL CZelkorDlg::SelectI2CBlock(BYTE& byLastBlock, BYTE byStreamCmd, DWORD nHexAddr) {
    // Two HEX bytes per EEPROM byte: bits 9 to 11 of the word's HEX address name its 256-byte block.
    const BYTE byBlock = static_cast<BYTE>(((nHexAddr & 0xFFFF) >> 9) & 7);
    if (byBlock == byLastBlock)
        return TRUE;
    byLastBlock = byBlock;
    CloseStream();
    // A programmer whose answer was lost still waits for the slot's value: the stream command and
    // the chunks would be taken as that value and as commands of their own.
    if (!SetParam(kSlotI2CDevice, static_cast<BYTE>(kI2CDeviceBase | (byBlock << 1))))
        return FALSE;
    OpenStream(byStreamCmd);
    return TRUE;
}

BOOL CZelkorDlg::CheckReady(EOperation op) {
    BeginOutcome();
    m_bFirstExchange = true;
    m_bStopOwesReply = false;
    m_openStream = EStream::kNone;
    if (m_bStatusShown == 1) {
        m_pHost->ClearStatusText();
        m_bStatusShown = 0;
    }
    if (!m_bPortOpen) {
        ShowBox(Tr("Выбраный порт занят!"), kBoxOk);
        RecordOutcome(EOutcome::kPortUnavailable);
        return FALSE;
    }
    if (m_nChipIndex == 0xFFFF) {
        ShowBox(Tr("Укажите тип микроконтролера!"), kBoxOk);
        RecordOutcome(EOutcome::kRefused);
        return FALSE;
    }
    if (m_pOperationArgsObserver)
        m_pOperationArgsObserver->OperationArgs(OperationArgs(op));
    SelectChip();
    return TRUE;
}

void CZelkorDlg::EndOperation() {
    if (IsInterrupted()) {
        EndOnStop();
        return;
    }
    // Nothing is owed once the streams are over: bytes waiting now are left over (a line that
    // doubles replies), and the reset's reply must not be taken from them.
    DropLeftOver();
    SendByte(kCmdReset);
    BYTE byReply;
    if (ReceiveByte(&byReply) == EReceive::kReceived)
        m_pHost->SetProgressPos(0);
}
