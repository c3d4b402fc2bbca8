// Thread-safe FIFO of bytes between one producer and one consumer thread, with an auto-reset
// event that is signalled while bytes are waiting. The ring grows when it fills; it never shrinks.
#pragma once

#include "platform/Sync.h"
#include "platform/Types.h"

#include <vector>

class CByteQueue {
public:
    CByteQueue(int nInitialSize, int nGrowBy);
    virtual ~CByteQueue();
    CByteQueue(const CByteQueue&) = delete;
    CByteQueue& operator=(const CByteQueue&) = delete;

    void Put(BYTE by);
    BOOL Get(BYTE& by);
    void Clear();
    // Clear, handing the dropped bytes (oldest first) to the caller under the same lock.
    void Clear(std::vector<BYTE>& dropped);
    // Appends nCount bytes under one lock with one signal, so that a consumer woken by the first
    // finds all of them.
    void Put(const BYTE* pData, int nCount);
    // Takes the oldest bytes, at most nMax, in order; 0 when the queue is empty (the event is then
    // not touched). Signals again while bytes remain, as Get does.
    int Get(BYTE* pBuffer, int nMax);

    BYTE* m_pData;
    int m_nSize;
    int m_nGrowBy;
    int m_nIn;
    int m_nOut;
    CCriticalSection m_cs;
    CEvent m_evData{false, false};

private:
    // Stores one byte under the lock, growing the ring when it fills.
    void Store(BYTE by);
    // Under the lock: grows the ring at once to the size that byte-wise growth would reach with
    // nMore bytes more, so that a large batch costs one copy instead of one per m_nGrowBy bytes.
    void Reserve(int nMore);
};
