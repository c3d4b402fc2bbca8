// A port whose programmer answers in the engine's own thread (platform/ReplySource.h). The link
// starts no worker threads on it; the engine sends to and pulls from the source directly.
#pragma once

#include "platform/ReplySource.h"
#include "platform/SerialPort.h"

#include <string>

class CReplySourcePort : public CSerialPort {
public:
    explicit CReplySourcePort(CReplySource& source) : m_source(source) {}

    // Opens any device name but an empty one.
    bool Open(const std::string& strDevice) override;
    bool IsOpen() const override { return m_bOpen; }
    void SetBreak() override {}
    void Close() override;
    bool WriteByte(BYTE by) override;
    // Nothing ever waits on this port: it has no reader thread.
    WaitResult WaitEvent(CEvent&) override { return kFailed; }
    int Read(BYTE*, int) override { return 0; }
    CReplySource* ReplySource() override { return m_bOpen ? &m_source : nullptr; }

    // How often the port was opened and closed, for callers that check the link's start and stop.
    int m_nOpens = 0;
    int m_nCloses = 0;

private:
    CReplySource& m_source;
    bool m_bOpen = false;
};
