/*
 * Passes written bytes straight to the reply source while an open flag is set.
 */
#include "link/ReplySourcePort.h"

bool CReplySourcePort::Open(const std::string& strDevice) {
    // A repeated Open fails and is not counted.
    if (strDevice.empty() || m_bOpen)
        return false;
    m_bOpen = true;
    ++m_nOpens;
    return true;
}

void CReplySourcePort::Close() {
    if (!m_bOpen)
        return;
    m_bOpen = false;
    ++m_nCloses;
}

bool CReplySourcePort::WriteByte(BYTE by) {
    if (!m_bOpen)
        return false;
    m_source.HostSent(by);
    return true;
}
