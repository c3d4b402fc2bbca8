// The simulator behind a serial-port object: the link writes and reads it like a COM port, with no
// terminal in between (Windows has no pseudo-terminals).
#pragma once

#include "platform/SerialPort.h"
#include "sim/Simulator.h"

#include <chrono>
#include <deque>
#include <mutex>

class CSimDirectPort : public CSerialPort {
public:
    // bPaced: replies leave at the line rate of 19 200 baud, after the simulator's busy time.
    explicit CSimDirectPort(CSimulator& sim, bool bPaced = false) : m_sim(sim), m_bPaced(bPaced) {}

    // Opens the device kDeviceName only; any other fails as a port that is not there.
    bool Open(const std::string& strDevice) override;
    static constexpr const char* kDeviceName = "sim";
    bool IsOpen() const override;
    void SetBreak() override {}
    void Close() override;
    bool WriteByte(BYTE by) override;
    WaitResult WaitEvent(CEvent& stopEvent) override;
    int Read(BYTE* pBuffer, int nMax) override;

private:
    using Clock = std::chrono::steady_clock;
    struct CReply {
        BYTE by;
        Clock::time_point due;
    };

    CSimulator& m_sim;
    const bool m_bPaced;
    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    std::deque<CReply> m_replies;
    Clock::time_point m_lastDue{};
    // Signalled when a reply is queued or the port closes.
    CEvent m_evReply{false, false};
};
