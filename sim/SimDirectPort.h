// The simulator behind a serial-port object: the link writes and reads it like a COM port, with no
// terminal in between (Windows has no pseudo-terminals).
#pragma once

#include "platform/SerialPort.h"
#include "sim/SimLine.h"
#include "sim/Simulator.h"

#include <chrono>
#include <deque>
#include <mutex>

class CSimDirectPort : public CSerialPort {
public:
    // bPaced: the host's bytes and the replies cross a 19 200 baud line (CSimLine), and the
    // simulator's busy time passes before the replies that follow it.
    explicit CSimDirectPort(CSimulator& sim, bool bPaced = false) : m_line(sim, bPaced) {}

    // Opens the device kDeviceName only; any other fails as a port that is not there.
    bool Open(const std::string& strDevice) override;
    static constexpr const char* kDeviceName = "sim";
    bool IsOpen() const override;
    void SetBreak() override {}
    void Close() override;
    bool WriteByte(BYTE by) override;
    int Write(const BYTE* pData, int nCount) override;
    WaitResult WaitEvent(CEvent& stopEvent) override;
    int Read(BYTE* pBuffer, int nMax) override;
    bool IsInProcess() const override { return true; }

private:
    using Clock = CSimLine::Clock;

    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    CSimLine m_line; // used by the writer thread only
    std::vector<CSimLine::CTimedByte> m_written;
    std::deque<CSimLine::CTimedByte> m_replies;
    // Signalled when a reply is queued or the port closes.
    CEvent m_evReply{false, false};
};
