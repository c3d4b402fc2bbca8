#include "sim/SimLine.h"

#include <algorithm>
#include <mutex>

void CSimLine::HostByte(BYTE by, Clock::time_point tSent, std::vector<CTimedByte>& replies) {
    m_out.clear();
    uint64_t nBusyMicros;
    {
        std::lock_guard<std::mutex> lock(m_sim.m_mutex);
        m_sim.Receive(by, m_out);
        nBusyMicros = m_sim.TakeBusyMicros();
    }
    if (!m_bPaced) {
        for (BYTE b : m_out)
            replies.push_back({b, tSent});
        return;
    }
    // The byte leaves when the line is free and is there one byte time later.
    m_toBoxFree = std::max(m_toBoxFree, tSent) + kByteTime;
    // The box takes it once it is done with the work of the bytes before, and works on it.
    m_boxFree = std::max(m_boxFree, m_toBoxFree) + std::chrono::microseconds(nBusyMicros);
    // Its replies start then, or when the reply direction is free, back to back.
    for (BYTE b : m_out) {
        m_toHostFree = std::max(m_toHostFree, m_boxFree) + kByteTime;
        replies.push_back({b, m_toHostFree});
    }
}

void CSimLine::Reset() {
    m_toBoxFree = m_boxFree = m_toHostFree = Clock::time_point{};
}
