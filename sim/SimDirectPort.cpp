#include "sim/SimDirectPort.h"

#include "sim/SimRunners.h"

bool CSimDirectPort::Open(const std::string& strDevice) {
    if (strDevice != kDeviceName)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_replies.clear();
    return true;
}

bool CSimDirectPort::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bOpen;
}

void CSimDirectPort::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = false;
        m_replies.clear();
    }
    m_evReply.SetEvent();
}

bool CSimDirectPort::WriteByte(BYTE by) {
    std::vector<BYTE> out;
    uint64_t nBusyMicros;
    {
        std::lock_guard<std::mutex> lock(m_sim.m_mutex);
        m_sim.Receive(by, out);
        nBusyMicros = m_sim.TakeBusyMicros();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen)
        return false;
    Clock::time_point due = Clock::now();
    if (m_bPaced) {
        // One line time per byte after the previous reply, and the busy time before the replies
        // that follow the work.
        if (due < m_lastDue)
            due = m_lastDue;
        due += std::chrono::microseconds(nBusyMicros);
    }
    for (BYTE b : out) {
        if (m_bPaced)
            due += std::chrono::nanoseconds(kByteTimeNs);
        m_replies.push_back({b, due});
    }
    m_lastDue = due;
    if (!out.empty())
        m_evReply.SetEvent();
    return true;
}

CSerialPort::WaitResult CSimDirectPort::WaitEvent(CEvent& stopEvent) {
    for (;;) {
        DWORD dwWaitMs = INFINITE_WAIT;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bOpen)
                return kFailed;
            if (!m_replies.empty()) {
                const auto left = m_replies.front().due - Clock::now();
                if (left <= Clock::duration::zero())
                    return kReceived;
                dwWaitMs = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
            }
        }
        CEvent* events[2] = {&m_evReply, &stopEvent};
        const int nWhich = WaitForAnyEvent(events, 2, dwWaitMs);
        if (nWhich == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_replies.empty() || m_replies.front().due > Clock::now())
                return kStopped;
        } else if (nWhich == WAIT_RESULT_FAILED) {
            return kFailed;
        }
    }
}

int CSimDirectPort::Read(BYTE* pBuffer, int nMax) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen)
        return -1;
    const Clock::time_point now = Clock::now();
    int n = 0;
    while (n < nMax && !m_replies.empty() && m_replies.front().due <= now) {
        pBuffer[n++] = m_replies.front().by;
        m_replies.pop_front();
    }
    return n;
}
