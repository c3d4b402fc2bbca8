#include "sim/SimDirectPort.h"

#include "sim/SimRunners.h"

#include <thread>

namespace {

// Waits for replies this close to their due time are slept out without looking at the events.
constexpr std::chrono::milliseconds kShortWait{2};

} // namespace

bool CSimDirectPort::Open(const std::string& strDevice) {
    if (strDevice != kDeviceName)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpen = true;
    m_replies.clear();
    // No writer runs before the open: the line model is ours to reset.
    m_line.Reset();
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
    return Write(&by, 1) == 1;
}

int CSimDirectPort::Write(const BYTE* pData, int nCount) {
    if (!IsOpen())
        return 0;
    // The bytes of one write leave back to back from now on.
    const Clock::time_point tSent = Clock::now();
    m_written.clear();
    for (int i = 0; i < nCount; ++i)
        m_line.HostByte(pData[i], tSent, m_written);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bOpen)
        return 0;
    m_replies.insert(m_replies.end(), m_written.begin(), m_written.end());
    if (!m_written.empty())
        m_evReply.SetEvent();
    return nCount;
}

CSerialPort::WaitResult CSimDirectPort::WaitEvent(CEvent& stopEvent) {
    for (;;) {
        DWORD dwWaitMs = INFINITE_WAIT;
        Clock::time_point due{};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bOpen)
                return kFailed;
            if (!m_replies.empty()) {
                due = m_replies.front().due;
                const auto left = due - Clock::now();
                if (left <= Clock::duration::zero())
                    return kReceived;
                // The waits below count whole milliseconds, a byte time is half of one: the last
                // stretch is slept to the due time itself (no reply can come before this one).
                dwWaitMs =
                    left <= kShortWait
                        ? 0
                        : static_cast<DWORD>(
                              std::chrono::floor<std::chrono::milliseconds>(left - kShortWait / 2).count());
            }
        }
        if (due != Clock::time_point{} && dwWaitMs == 0) {
            std::this_thread::sleep_until(due);
            continue;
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
