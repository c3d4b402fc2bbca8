#include "link/ByteQueue.h"

#include <algorithm>
#include <cstring>

CByteQueue::CByteQueue(int nInitialSize, int nGrowBy)
    : m_pData(new BYTE[static_cast<size_t>(nInitialSize)]), m_nSize(nInitialSize), m_nGrowBy(nGrowBy),
      m_nIn(0), m_nOut(0) {}

CByteQueue::~CByteQueue() {
    delete[] m_pData;
}

void CByteQueue::Put(BYTE by) {
    CSingleLock lock(m_cs);
    Store(by);
    m_evData.SetEvent();
}

void CByteQueue::Put(const BYTE* pData, int nCount) {
    if (nCount <= 0)
        return;
    CSingleLock lock(m_cs);
    Reserve(nCount);
    for (int i = 0; i < nCount; ++i)
        Store(pData[i]);
    m_evData.SetEvent();
}

void CByteQueue::Store(BYTE by) {
    m_pData[m_nIn] = by;
    m_nIn = (m_nIn + 1) % m_nSize;
    if (m_nIn == m_nOut) {
        // Full: open a gap of m_nGrowBy bytes between the newest and the oldest byte.
        BYTE* pNew = new BYTE[static_cast<size_t>(m_nSize + m_nGrowBy)];
        if (m_nIn > 0)
            std::memcpy(pNew, m_pData, static_cast<size_t>(m_nIn));
        std::memcpy(pNew + m_nOut + m_nGrowBy, m_pData + m_nOut, static_cast<size_t>(m_nSize - m_nOut));
        m_nSize += m_nGrowBy;
        m_nOut += m_nGrowBy;
        delete[] m_pData;
        m_pData = pNew;
    }
}

void CByteQueue::Reserve(int nMore) {
    const int nQueued = (m_nIn - m_nOut + m_nSize) % m_nSize;
    // The ring grows whenever it fills, so it always ends larger than what it holds.
    if (nQueued + nMore < m_nSize)
        return;
    const int nSteps = (nQueued + nMore - m_nSize) / m_nGrowBy + 1;
    const int nNewSize = m_nSize + nSteps * m_nGrowBy;
    BYTE* pNew = new BYTE[static_cast<size_t>(nNewSize)];
    // The queued bytes, oldest first, at the start of the new ring.
    const int nFirstRun = std::min(nQueued, m_nSize - m_nOut);
    std::memcpy(pNew, m_pData + m_nOut, static_cast<size_t>(nFirstRun));
    std::memcpy(pNew + nFirstRun, m_pData, static_cast<size_t>(nQueued - nFirstRun));
    delete[] m_pData;
    m_pData = pNew;
    m_nSize = nNewSize;
    m_nOut = 0;
    m_nIn = nQueued;
}

BOOL CByteQueue::Get(BYTE& by) {
    CSingleLock lock(m_cs);
    if (m_nOut == m_nIn)
        return FALSE;
    by = m_pData[m_nOut];
    m_nOut = (m_nOut + 1) % m_nSize;
    // The consumer takes one byte per wake-up; wake it again while bytes remain.
    if (m_nOut != m_nIn)
        m_evData.SetEvent();
    return TRUE;
}

int CByteQueue::Get(BYTE* pBuffer, int nMax) {
    CSingleLock lock(m_cs);
    int n = 0;
    // At most two runs: up to the end of the ring, then from its start.
    while (n < nMax && m_nOut != m_nIn) {
        const int nRun = std::min(nMax - n, (m_nIn > m_nOut ? m_nIn : m_nSize) - m_nOut);
        std::memcpy(pBuffer + n, m_pData + m_nOut, static_cast<size_t>(nRun));
        n += nRun;
        m_nOut = (m_nOut + nRun) % m_nSize;
    }
    // Signalled exactly while bytes remain: a Put between the consumer's wake-up and this take
    // leaves no signal behind for bytes that are gone.
    if (m_nOut != m_nIn)
        m_evData.SetEvent();
    else
        m_evData.ResetEvent();
    return n;
}

void CByteQueue::Clear() {
    CSingleLock lock(m_cs);
    m_nIn = 0;
    m_nOut = 0;
    m_evData.ResetEvent();
}

void CByteQueue::Clear(std::vector<BYTE>& dropped) {
    CSingleLock lock(m_cs);
    dropped.clear();
    for (int i = m_nOut; i != m_nIn; i = (i + 1) % m_nSize)
        dropped.push_back(m_pData[i]);
    m_nIn = 0;
    m_nOut = 0;
    m_evData.ResetEvent();
}
