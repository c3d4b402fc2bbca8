// The system's port: a local serial device, or a serial server on the network when the name
// says so. The link opens names through it without knowing which kind it got.
#include "platform/NetPort.h"

#include <utility>

namespace {

// Forwards each call to an inner port of one of the two kinds, which exists only from the first
// Open on. Until then the calls do nothing or return fixed fallbacks, so callers need not check
// for it.
class CSystemPort final : public CSerialPort {
public:
    explicit CSystemPort(std::string strLockDir) : m_strLockDir(std::move(strLockDir)) {}

    bool Open(const std::string& strDevice) override {
        CNetPortName name;
        const bool bNet = ParseNetPortName(strDevice, name) != ENetName::kNotNet;
        // An inner port of the right kind is kept and opened again. One of the other kind is
        // destroyed before its replacement is created.
        if (m_pPort && bNet != m_bNet)
            m_pPort.reset();
        if (!m_pPort)
            m_pPort = bNet ? CreateNetSerialPort() : CreateDeviceSerialPort(m_strLockDir);
        // Describes m_pPort, so it means something only once that is set; the test above looks at
        // the pointer first.
        m_bNet = bNet;
        return m_pPort->Open(strDevice);
    }
    bool IsOpen() const override { return m_pPort && m_pPort->IsOpen(); }
    EPortFailure LastFailure() const override {
        return m_pPort ? m_pPort->LastFailure() : EPortFailure::kOther;
    }
    CPortBusyCause LastBusyCause() const override {
        return m_pPort ? m_pPort->LastBusyCause() : CPortBusyCause();
    }
    std::string LastFailureAddress() const override { return m_pPort ? m_pPort->LastFailureAddress() : ""; }
    void SetBreak() override {
        if (m_pPort)
            m_pPort->SetBreak();
    }
    void Close() override {
        if (m_pPort)
            m_pPort->Close();
    }
    bool WriteByte(BYTE by) override { return m_pPort && m_pPort->WriteByte(by); }
    int Write(const BYTE* pData, int nCount) override { return m_pPort ? m_pPort->Write(pData, nCount) : 0; }
    WaitResult WaitEvent(CEvent& stopEvent) override {
        // Fails at once when there is no inner port, without looking at stopEvent.
        return m_pPort ? m_pPort->WaitEvent(stopEvent) : kFailed;
    }
    // Without an inner port a read gives -1, where a write gives 0.
    int Read(BYTE* pBuffer, int nMax) override { return m_pPort ? m_pPort->Read(pBuffer, nMax) : -1; }
    void PurgeInput() override {
        if (m_pPort)
            m_pPort->PurgeInput();
    }
    unsigned long WaitRounds() const override { return m_pPort ? m_pPort->WaitRounds() : 0; }
    unsigned long RoomWaits() const override { return m_pPort ? m_pPort->RoomWaits() : 0; }

private:
    const std::string m_strLockDir;
    std::unique_ptr<CSerialPort> m_pPort;
    bool m_bNet = false;
};

} // namespace

std::unique_ptr<CSerialPort> CreateSystemSerialPort(std::string strLockDir) {
    return std::make_unique<CSystemPort>(std::move(strLockDir));
}
