// The writer and reader threads of the main window's link, and their start and stop. They work on
// the dialog's queues and stop event, so they belong to the engine; CSerialLink itself does not.
#include "app/ZelkorDlg.h"

unsigned WriterThreadProc(void* pParam) {
    auto* pDlg = static_cast<CZelkorDlg*>(pParam);
    CSerialLink& link = pDlg->m_link;
    CSerialPort& port = *link.m_pPort;
    // Data first: every byte queued before the stop still goes out.
    CEvent* waitSet[2] = {&link.m_txQueue.m_evData, &pDlg->m_hStopEvent};
    // Everything queued goes to the port in one write: the line carries the same bytes, but the
    // system calls per request no longer grow with its length.
    BYTE buffer[4096];
    for (;;) {
        if (WaitForAnyEvent(waitSet, 2, INFINITE_WAIT) != 0)
            return 0;
        link.m_nWriterWakeups.fetch_add(1, std::memory_order_relaxed);
        // A byte that does not go out is lost; the missing reply shows up as a time-out.
        const int nTaken = link.m_txQueue.Get(buffer, static_cast<int>(sizeof buffer));
        if (nTaken > 0)
            port.Write(buffer, nTaken);
    }
}

unsigned ReaderThreadProc(void* pParam) {
    auto* pDlg = static_cast<CZelkorDlg*>(pParam);
    CSerialLink& link = pDlg->m_link;
    CSerialPort& port = *link.m_pPort;
    CReaderDrain& drain = link.m_drain;
    BYTE buffer[4096];
    for (;;) {
        // The wake event carries the stop as well as the engine's drain requests.
        CSerialPort::WaitResult result = port.WaitEvent(drain.m_evWake);
        if (result == CSerialPort::kStopped) {
            if (pDlg->m_hStopEvent.IsSet())
                break;
            // A drain request: read what the port holds, if anything. The stop sets the wake
            // event after the stop event, so a stop that comes with this reset is seen below or
            // by the next wait.
            drain.m_evWake.ResetEvent();
            if (pDlg->m_hStopEvent.IsSet())
                break;
            result = CSerialPort::kReceived;
        }
        if (result == CSerialPort::kReceived) {
            // Requests asked before this read are answered by it.
            const unsigned nAsked = drain.Asked();
            int nRead = port.Read(buffer, static_cast<int>(sizeof buffer));
            if (nRead >= 0) {
                // All of a read at once: the receiver woken by the first byte finds the rest
                // there, instead of being woken again for each.
                link.m_rxQueue.Put(buffer, nRead);
                drain.Answer(nAsked);
                continue;
            }
            // The port is gone: sleep on the stop below.
        } else if (result == CSerialPort::kBreak) {
            break;
        }
        // A hung-up port reports itself again at once: wait for the stop instead of spinning.
        drain.ReaderEnded();
        CEvent* pStop = &pDlg->m_hStopEvent;
        WaitForAnyEvent(&pStop, 1, INFINITE_WAIT);
        return 0;
    }
    drain.ReaderEnded();
    return 0;
}

BOOL CZelkorDlg::StartThreads(const std::string& strDevice) {
    // Threads of an earlier start would go on using the port this start replaces.
    if (m_pWriterThread || m_pReaderThread)
        StopThreads();
    if (!m_link.Open(strDevice))
        return FALSE;
    if (CReplySource* pSource = m_link.m_pPort->ReplySource()) {
        // The programmer answers in this thread: no worker is needed.
        m_pReplySource = pSource;
        return TRUE;
    }
    m_pWriterThread = CWorkerThread::Begin(&WriterThreadProc, this);
    if (m_pWriterThread) {
        m_link.m_drain.ReaderStarting();
        m_pReaderThread = CWorkerThread::Begin(&ReaderThreadProc, this);
        if (!m_pReaderThread)
            m_link.m_drain.ReaderEnded();
    }
    if (!m_pWriterThread || !m_pReaderThread) {
        // Half a link is no link: stop what started and report the port as not opened.
        StopThreads();
        m_link.Close();
        return FALSE;
    }
    return TRUE;
}

void CZelkorDlg::StopThreads() {
    if (m_pReplySource) {
        m_pReplySource = nullptr;
        m_link.Close();
        return;
    }
    // The workers' processors go back before the workers go.
    ReleaseOperationProcessor();
    m_hStopEvent.SetEvent();
    // The reader's port wait watches the wake event; it finds the stop event set when it wakes.
    m_link.m_drain.m_evWake.SetEvent();
    if (m_pWriterThread) {
        m_pWriterThread->Wait();
        delete m_pWriterThread;
        m_pWriterThread = nullptr;
    }
    if (m_pReaderThread) {
        m_link.Close();
        m_pReaderThread->Wait();
        delete m_pReaderThread;
        m_pReaderThread = nullptr;
    }
    m_link.m_drain.m_evWake.ResetEvent();
    m_hStopEvent.ResetEvent();
}

void CZelkorDlg::BindOperationProcessor() {
    if (m_pWriterThread && m_pReaderThread && m_link.IsOpen() && m_link.m_pPort->IsInProcess())
        m_operationProcessor.Bind({m_pWriterThread, m_pReaderThread});
}

void CZelkorDlg::ReleaseOperationProcessor() {
    m_operationProcessor.Release();
}
