/*
 * Plays a scripted device against a link's two queues on its own thread and compares the bytes the
 * host sends with the script. The test fills m_script, calls Start, runs the operation and calls
 * Finish, which joins the thread and turns a mismatch or an unplayed rest into a test failure.
 * Position, sent bytes and error are shared under m_mutex; m_script is filled without a lock, so
 * it must not change while the thread runs.
 */
#include "support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

CScriptedPeer::CScriptedPeer(CSerialLink& link) : m_link(link) {}

CScriptedPeer::~CScriptedPeer() {
    // A started thread must be joined before m_thread is destroyed, or the program would
    // terminate.
    if (m_bStarted && !m_bFinished)
        Finish();
}

CScriptedPeer& CScriptedPeer::Expect(std::vector<BYTE> bytes) {
    // An empty step is dropped because TakeByte reads bytes[m_nInStep] and leaves a step only
    // after a match.
    if (!bytes.empty())
        m_script.push_back({Step::kExpect, std::move(bytes)});
    return *this;
}

CScriptedPeer& CScriptedPeer::Reply(std::vector<BYTE> bytes) {
    m_script.push_back({Step::kReply, std::move(bytes)});
    return *this;
}

CScriptedPeer& CScriptedPeer::Delay(unsigned nMs) {
    m_script.push_back({Step::kDelay, {}, nMs});
    return *this;
}

CScriptedPeer& CScriptedPeer::IgnoreRest() {
    m_script.push_back({Step::kIgnoreRest, {}});
    return *this;
}

CScriptedPeer& CScriptedPeer::ExpectSetup(std::vector<BYTE> packet, BYTE byStatus, int nSumDelta) {
    // The sum is taken before 0x02 is put in front, so the command byte stays out of it, and it is
    // cut to eight bits: 0x80 and 0x90 give 0x110, sent as 0x10.
    int nSum = nSumDelta;
    for (BYTE by : packet)
        nSum += by;
    packet.insert(packet.begin(), 0x02);
    return Expect({0x01})
        .Reply({0x00})
        .Expect({0x00})
        .Reply({byStatus})
        .Expect(packet)
        .Reply({static_cast<BYTE>(nSum)});
}

CScriptedPeer& CScriptedPeer::ExpectParam(BYTE bySlot, BYTE byValue) {
    return Expect({0x0A, bySlot}).Reply({0x00}).Expect({byValue});
}

void CScriptedPeer::Start() {
    m_bStarted = true;
    m_thread = std::thread(&CScriptedPeer::Run, this);
}

void CScriptedPeer::Finish(bool bAllowUnfinished) {
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_stopEvent.SetEvent();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_strError.empty())
        ADD_FAILURE() << "scripted peer: " << m_strError << "\n  host sent: " << FormatBytes(m_sent);
    else if (!bAllowUnfinished && !m_bIgnoring && m_nStep < m_script.size()) {
        const Step& step = m_script[m_nStep];
        std::string strPending =
            step.kind == Step::kExpect
                ? "still expecting " +
                      FormatBytes(std::vector<BYTE>(step.bytes.begin() + static_cast<long>(m_nInStep),
                                                    step.bytes.end()))
                : "a reply or delay step was not reached";
        ADD_FAILURE() << "scripted peer: script not finished at step " << m_nStep << ": " << strPending
                      << "\n  host sent: " << FormatBytes(m_sent);
    }
}

std::vector<BYTE> CScriptedPeer::Sent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

std::string CScriptedPeer::Error() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strError;
}

bool CScriptedPeer::ScriptDone() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_nStep moves on before a reply is queued or a delay slept, so this can be true while the
    // last step is still under way.
    return m_bIgnoring || m_nStep >= m_script.size();
}

std::string CScriptedPeer::FormatBytes(const std::vector<BYTE>& bytes) {
    std::string str;
    char sz[8];
    for (BYTE by : bytes) {
        std::snprintf(sz, sizeof sz, "%s0x%02X", str.empty() ? "" : " ", by);
        str += sz;
    }
    return str.empty() ? "(nothing)" : str;
}

void CScriptedPeer::Run() {
    CEvent* events[2] = {&m_link.m_txQueue.m_evData, &m_stopEvent};
    for (;;) {
        // Replies due now go out before the next byte is taken. This lets a script open with a
        // reply and leaves an expect step current for TakeByte.
        PlayNonExpectSteps();
        BYTE by;
        if (m_link.m_txQueue.Get(by)) {
            TakeByte(by);
            continue;
        }
        // The stop comes after the host is done: everything it sent is already queued.
        if (WaitForAnyEvent(events, 2, INFINITE_WAIT) != 0) {
            while (m_link.m_txQueue.Get(by)) {
                TakeByte(by);
                PlayNonExpectSteps();
            }
            return;
        }
    }
}

// Plays the replies and delays that are due before the next expected byte.
void CScriptedPeer::PlayNonExpectSteps() {
    for (;;) {
        Step step;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_strError.empty() || m_bIgnoring || m_nStep >= m_script.size() ||
                m_script[m_nStep].kind == Step::kExpect)
                return;
            // The step is copied and counted under the lock but played outside it, so Sent and
            // Error do not block during a delay.
            step = m_script[m_nStep];
            ++m_nStep;
            if (step.kind == Step::kIgnoreRest) {
                m_bIgnoring = true;
                return;
            }
        }
        if (step.kind == Step::kDelay)
            std::this_thread::sleep_for(std::chrono::milliseconds(step.nMs));
        else
            for (BYTE by : step.bytes)
                m_link.m_rxQueue.Put(by);
    }
}

void CScriptedPeer::TakeByte(BYTE by) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t nPos = m_sent.size();
    // Bytes are recorded even after an error or while ignoring, so the failure message shows the
    // host's whole output.
    m_sent.push_back(by);
    if (!m_strError.empty() || m_bIgnoring)
        return;
    if (m_nStep >= m_script.size()) {
        m_strError =
            "byte " + std::to_string(nPos) + ": " + FormatBytes({by}) + " after the end of the script";
        return;
    }
    const Step& step = m_script[m_nStep];
    const BYTE byExpected = step.bytes[m_nInStep];
    if (by != byExpected) {
        m_strError = "byte " + std::to_string(nPos) + ": expected " + FormatBytes({byExpected}) + ", got " +
                     FormatBytes({by}) + " (step " + std::to_string(m_nStep) + ", byte " +
                     std::to_string(m_nInStep) + " of " + FormatBytes(step.bytes) + ")";
        return;
    }
    // For a step of 0x08 0x89 the first match moves m_nInStep to 1; the second reaches the size,
    // resets it and opens the next step.
    if (++m_nInStep == step.bytes.size()) {
        m_nInStep = 0;
        ++m_nStep;
    }
}
