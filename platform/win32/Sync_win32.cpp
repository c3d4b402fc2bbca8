#include "platform/Sync.h"

#include <windows.h>

#include <io.h>

CEvent::CEvent(bool bInitiallyOwn, bool bManualReset) : m_bManual(bManualReset) {
    m_hEvent = CreateEventW(nullptr, bManualReset ? TRUE : FALSE, bInitiallyOwn ? TRUE : FALSE, nullptr);
}

CEvent::~CEvent() {
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

void CEvent::SetEvent() {
    ::SetEvent(m_hEvent);
}

void CEvent::ResetEvent() {
    ::ResetEvent(m_hEvent);
}

// A console control handler runs on a thread of its own, where any call is allowed.
void CEvent::SetEventFromSignalHandler() {
    ::SetEvent(m_hEvent);
}

// A Win32 event is set from the control handler's thread like from any other.
void CEvent::AllowSignalHandler() {}

bool CEvent::IsSet() {
    if (WaitForSingleObject(m_hEvent, 0) != WAIT_OBJECT_0)
        return false;
    // The test took an auto-reset event's signal: give it back.
    if (!m_bManual)
        ::SetEvent(m_hEvent);
    return true;
}

bool CEvent::TryAcquire() {
    return WaitForSingleObject(m_hEvent, 0) == WAIT_OBJECT_0;
}

int WaitForAnyEvent(CEvent* const* ppEvents, int nCount, DWORD dwTimeoutMs) {
    if (nCount < 1 || nCount > MAX_WAIT_EVENTS)
        return WAIT_RESULT_FAILED;
    HANDLE handles[MAX_WAIT_EVENTS];
    for (int i = 0; i < nCount; ++i) {
        handles[i] = ppEvents[i]->NativeHandle();
        if (!handles[i])
            return WAIT_RESULT_FAILED;
    }
    // Of several signalled objects the wait reports the one with the lowest index.
    DWORD dw = WaitForMultipleObjects(static_cast<DWORD>(nCount), handles, FALSE,
                                      dwTimeoutMs == INFINITE_WAIT ? INFINITE : dwTimeoutMs);
    if (dw < WAIT_OBJECT_0 + static_cast<DWORD>(nCount))
        return static_cast<int>(dw - WAIT_OBJECT_0);
    if (dw == WAIT_TIMEOUT)
        return WAIT_RESULT_TIMEOUT;
    return WAIT_RESULT_FAILED;
}

int WaitForInputOrEvent(int nFd, CEvent& event) {
    HANDLE hInput = reinterpret_cast<HANDLE>(_get_osfhandle(nFd));
    if (hInput == INVALID_HANDLE_VALUE || !event.NativeHandle())
        return WAIT_RESULT_FAILED;
    const DWORD dwType = GetFileType(hInput);
    for (;;) {
        if (event.IsSet())
            return 1;
        if (dwType == FILE_TYPE_CHAR) {
            // A console: its handle is signalled while input records wait (keys, and mouse or
            // focus records, which the line read that follows passes over).
            HANDLE handles[2] = {event.NativeHandle(), hInput};
            DWORD dw = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (dw == WAIT_OBJECT_0)
                return 1;
            if (dw == WAIT_OBJECT_0 + 1)
                return 0;
            return WAIT_RESULT_FAILED;
        }
        if (dwType != FILE_TYPE_PIPE)
            return 0; // a file always has its data or its end
        // A pipe cannot be waited on: look every few milliseconds.
        DWORD dwAvail = 0;
        if (!PeekNamedPipe(hInput, nullptr, 0, nullptr, &dwAvail, nullptr) || dwAvail > 0)
            return 0; // data, or the writer is gone (the read sees the end)
        if (WaitForSingleObject(event.NativeHandle(), 10) == WAIT_OBJECT_0) {
            if (!event.IsManualReset())
                event.SetEvent();
            return 1;
        }
    }
}
