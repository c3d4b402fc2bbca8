// Thread-safe FIFO of bytes between one producer and one consumer thread, with an auto-reset
// event that is signalled while bytes are waiting. The ring grows when it fills; it never shrinks.
#pragma once

#include "platform/Sync.h"
#include "platform/Types.h"

class CByteQueue {
public:
    CByteQueue(int nInitialSize, int nGrowBy);
    virtual ~CByteQueue();
    CByteQueue(const CByteQueue&) = delete;
    CByteQueue& operator=(const CByteQueue&) = delete;

    void Put(BYTE by);
    BOOL Get(BYTE& by);
    void Clear();

    BYTE* m_pData;
    int m_nSize;
    int m_nGrowBy;
    int m_nIn;
    int m_nOut;
    CCriticalSection m_cs;
    CEvent m_evData{false, false};
};
