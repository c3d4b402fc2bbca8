#include "link/SerialLink.h"

#include <utility>

CSerialLink::CSerialLink() = default;

CSerialLink::~CSerialLink() {
    Close();
}

void CSerialLink::SetPortFactory(PortFactory fnFactory) {
    m_fnPortFactory = std::move(fnFactory);
}

BOOL CSerialLink::Open(const std::string& strDevice) {
    // Called only while no worker thread runs, so the old port object can go.
    Close();
    m_pPort.reset();
    m_lastBusyCause = CPortBusyCause();
    m_strLastFailureAddress.clear();
    std::unique_ptr<CSerialPort> pPort = m_fnPortFactory ? m_fnPortFactory() : nullptr;
    if (!pPort) {
        m_lastFailure = EPortFailure::kOther;
        return FALSE;
    }
    if (!pPort->Open(strDevice)) {
        m_lastFailure = pPort->LastFailure();
        if (m_lastFailure == EPortFailure::kNone)
            m_lastFailure = EPortFailure::kOther;
        if (m_lastFailure == EPortFailure::kBusy)
            m_lastBusyCause = pPort->LastBusyCause();
        m_strLastFailureAddress = pPort->LastFailureAddress();
        return FALSE;
    }
    m_lastFailure = EPortFailure::kNone;
    m_pPort = std::move(pPort);
    return TRUE;
}

void CSerialLink::Close() {
    if (!IsOpen())
        return;
    m_pPort->SetBreak();
    // The port object stays: the reader may still be inside a wait on it until it has ended.
    m_pPort->Close();
}
