#include "platform/SerialPort.h"

#include "platform/NetPort.h"

#include "platform/win32/Text.h"

#include <windows.h>

#include <atomic>
#include <cctype>

namespace {

// A byte that finds no room in the driver for this long is dropped, as on Linux.
constexpr DWORD kWriteTimeoutMs = 1000;
// And once more this long per byte of a batch, which the line takes 0.52 ms to send.
constexpr DWORD kWriteTimeoutPerByteMs = 1;
// Where the driver cannot report events (Wine on a pseudo-terminal), the reader keeps a read
// waiting for the first byte and issues it anew this often; a driver whose reads return at once
// with nothing is looked at again after kPollMs.
constexpr DWORD kWaitingReadMs = 250;
constexpr DWORD kPollMs = 4;

// Why CreateFile did not open the device. A COM port that another program has open answers
// "access denied" (ports are opened without sharing), so that error means busy here.
EPortFailure FailureOfOpenError(DWORD dwError) {
    switch (dwError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
        return EPortFailure::kNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return EPortFailure::kBusy;
    case ERROR_PRIVILEGE_NOT_HELD:
        return EPortFailure::kPermission;
    default:
        return EPortFailure::kOther;
    }
}

class CWin32SerialPort : public CSerialPort {
public:
    CWin32SerialPort() {
        m_hClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hWaitDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hReadDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_hWriteDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~CWin32SerialPort() override {
        Close();
        for (HANDLE h : {m_hClosed, m_hWaitDone, m_hReadDone, m_hWriteDone})
            if (h)
                CloseHandle(h);
    }

    bool Open(const std::string& strDevice) override {
        Close();
        m_lastFailure = EPortFailure::kOther;
        if (!m_hClosed || !m_hWaitDone || !m_hReadDone || !m_hWriteDone)
            return false;
        // No sharing: a port that another program holds does not open.
        HANDLE h = CreateFileW(WideFromUtf8(strDevice).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            m_lastFailure = FailureOfOpenError(GetLastError());
            return false;
        }
        // Whatever does not take a line setting is no serial port.
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(h, &dcb) || !BuildCommDCBW(L"baud=19200 parity=N data=8 stop=1", &dcb)) {
            CloseHandle(h);
            m_lastFailure = EPortFailure::kNotSerial;
            return false;
        }
        dcb.fBinary = TRUE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        // Reads return at once with what is there; writes give up after the time-out.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
        timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
        if (!SetCommState(h, &dcb) || !SetCommTimeouts(h, &timeouts)) {
            CloseHandle(h);
            return false;
        }
        SetCommMask(h, EV_RXCHAR | EV_BREAK | EV_ERR);
        PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
        ResetEvent(m_hClosed);
        m_bPolled = false;
        m_bStatusSeen = false;
        m_bEventSeen = false;
        m_nBuffered = 0;
        m_nBufferPos = 0;
        m_hPort.store(h);
        m_lastFailure = EPortFailure::kNone;
        return true;
    }

    bool IsOpen() const override { return m_hPort.load() != INVALID_HANDLE_VALUE; }
    EPortFailure LastFailure() const override { return m_lastFailure; }

    void SetBreak() override {
        HANDLE h = m_hPort.load();
        if (h == INVALID_HANDLE_VALUE)
            return;
        // The bytes already written go out first.
        FlushFileBuffers(h);
        SetCommBreak(h);
    }

    void Close() override {
        HANDLE h = m_hPort.exchange(INVALID_HANDLE_VALUE);
        if (h == INVALID_HANDLE_VALUE)
            return;
        // A reader still waiting is woken first, then its requests cancelled with the handle.
        SetEvent(m_hClosed);
        SetCommMask(h, 0);
        CancelIoEx(h, nullptr);
        CloseHandle(h);
    }

    bool WriteByte(BYTE by) override { return Write(&by, 1) == 1; }

    // One overlapped WriteFile for the whole batch. The port's time-out grows with the batch, so
    // that a line that moves never runs into it; a write that ends without taking a byte drops
    // that byte, and the rest is tried again.
    int Write(const BYTE* pData, int nCount) override {
        HANDLE h = m_hPort.load();
        if (h == INVALID_HANDLE_VALUE)
            return 0;
        int nDone = 0; // handed over or dropped
        int nWritten = 0;
        while (nDone < nCount) {
            OVERLAPPED ov{};
            ov.hEvent = m_hWriteDone;
            ResetEvent(m_hWriteDone);
            DWORD dwDone = 0;
            if (!WriteFile(h, pData + nDone, static_cast<DWORD>(nCount - nDone), &dwDone, &ov)) {
                if (GetLastError() != ERROR_IO_PENDING)
                    return nWritten; // the port is gone: the rest is lost
                // The time-out of the port ends the write when the bytes find no room.
                if (!GetOverlappedResult(h, &ov, &dwDone, TRUE) && dwDone == 0 &&
                    GetLastError() != ERROR_TIMEOUT && GetLastError() != ERROR_SEM_TIMEOUT)
                    return nWritten;
            }
            if (dwDone == 0) {
                ++nDone;
                continue;
            }
            nDone += static_cast<int>(dwDone);
            nWritten += static_cast<int>(dwDone);
        }
        return nWritten;
    }

    WaitResult WaitEvent(CEvent& stopEvent) override {
        for (;;) {
            CountWaitRound();
            HANDLE h = m_hPort.load();
            if (h == INVALID_HANDLE_VALUE || WaitForSingleObject(m_hClosed, 0) == WAIT_OBJECT_0)
                return kFailed;
            if (m_nBufferPos < m_nBuffered)
                return kReceived;
            COMSTAT stat{};
            DWORD dwErrors = 0;
            if (!m_bPolled) {
                if (!ClearCommError(h, &dwErrors, &stat)) {
                    // A driver that never reports its status (Wine on a pseudo-terminal) is
                    // looked at instead; one that stops reporting is gone.
                    if (m_bStatusSeen)
                        return kFailed;
                    m_bPolled = true;
                    continue;
                }
                m_bStatusSeen = true;
                if (dwErrors & CE_BREAK)
                    return kBreak;
                if (stat.cbInQue > 0)
                    return kReceived;
            }
            if (stopEvent.IsSet())
                return kStopped;
            if (m_bPolled) {
                WaitResult result = PollOnce(h, stopEvent);
                if (result != kReceived || m_nBuffered > 0)
                    return result;
                continue;
            }
            DWORD dwMask = 0;
            OVERLAPPED ov{};
            ov.hEvent = m_hWaitDone;
            ResetEvent(m_hWaitDone);
            if (!WaitCommEvent(h, &dwMask, &ov)) {
                if (GetLastError() != ERROR_IO_PENDING) {
                    // The driver cannot report events (Wine on a pseudo-terminal): look instead.
                    m_bPolled = true;
                    continue;
                }
                HANDLE handles[3] = {m_hWaitDone, stopEvent.NativeHandle(), m_hClosed};
                DWORD dw = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
                if (dw != WAIT_OBJECT_0) {
                    CancelIoEx(h, &ov);
                    DWORD dwIgnored = 0;
                    GetOverlappedResult(h, &ov, &dwIgnored, TRUE);
                    if (dw == WAIT_OBJECT_0 + 1)
                        continue; // bytes that came meanwhile still win over the stop
                    return kFailed;
                }
                DWORD dwIgnored = 0;
                if (!GetOverlappedResult(h, &ov, &dwIgnored, FALSE) || dwMask == 0) {
                    if (WaitForSingleObject(m_hClosed, 0) == WAIT_OBJECT_0)
                        return kFailed; // the mask was cleared: the port is closing
                    // Wine on a pseudo-terminal accepts the wait and aborts it at once, every
                    // time: look instead. A driver that has reported events is gone.
                    if (m_bEventSeen)
                        return kFailed;
                    m_bPolled = true;
                    continue;
                }
                m_bEventSeen = true;
            }
            if (dwMask & EV_BREAK)
                return kBreak;
            // EV_RXCHAR and EV_ERR: the next round clears the error and counts the bytes.
            if (dwMask == 0)
                return kFailed;
        }
    }

    int Read(BYTE* pBuffer, int nMax) override {
        if (nMax <= 0)
            return 0;
        if (m_nBufferPos < m_nBuffered) {
            int n = 0;
            while (n < nMax && m_nBufferPos < m_nBuffered)
                pBuffer[n++] = m_buffer[m_nBufferPos++];
            return n;
        }
        HANDLE h = m_hPort.load();
        if (h == INVALID_HANDLE_VALUE)
            return -1;
        COMSTAT stat{};
        DWORD dwErrors = 0;
        if (!m_bPolled && !ClearCommError(h, &dwErrors, &stat))
            return -1;
        DWORD dwWant = static_cast<DWORD>(nMax);
        if (!m_bPolled && stat.cbInQue < dwWant)
            dwWant = stat.cbInQue;
        if (dwWant == 0)
            return 0;
        return ReadNow(h, pBuffer, dwWant);
    }

private:
    // One read that returns at once with what is waiting. -1 when the port failed.
    int ReadNow(HANDLE h, BYTE* pBuffer, DWORD dwWant) {
        OVERLAPPED ov{};
        ov.hEvent = m_hReadDone;
        ResetEvent(m_hReadDone);
        DWORD dwRead = 0;
        if (!ReadFile(h, pBuffer, dwWant, &dwRead, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING)
                return -1;
            HANDLE handles[2] = {m_hReadDone, m_hClosed};
            if (WaitForMultipleObjects(2, handles, FALSE, kWriteTimeoutMs) != WAIT_OBJECT_0) {
                CancelIoEx(h, &ov);
                GetOverlappedResult(h, &ov, &dwRead, TRUE);
                return WaitForSingleObject(m_hClosed, 0) == WAIT_OBJECT_0 ? -1 : static_cast<int>(dwRead);
            }
            if (!GetOverlappedResult(h, &ov, &dwRead, FALSE))
                return -1;
        }
        return static_cast<int>(dwRead);
    }

    // The polled wait: a read that ends with the first byte to arrive (Wine) or at once (a
    // driver that returns what is there), then a nap when it brought nothing. The stop and the
    // close end it; bytes it brought still win over the stop.
    WaitResult PollOnce(HANDLE h, CEvent& stopEvent) {
        m_nBuffered = m_nBufferPos = 0;
        OVERLAPPED ov{};
        ov.hEvent = m_hReadDone;
        ResetEvent(m_hReadDone);
        DWORD dwRead = 0;
        DWORD dw = WAIT_OBJECT_0;
        if (!ReadFile(h, m_buffer, sizeof m_buffer, &dwRead, &ov)) {
            if (GetLastError() != ERROR_IO_PENDING)
                return kFailed;
            HANDLE handles[3] = {m_hReadDone, stopEvent.NativeHandle(), m_hClosed};
            dw = WaitForMultipleObjects(3, handles, FALSE, kWaitingReadMs);
            if (dw != WAIT_OBJECT_0)
                CancelIoEx(h, &ov);
            if (!GetOverlappedResult(h, &ov, &dwRead, TRUE) && GetLastError() != ERROR_OPERATION_ABORTED)
                return kFailed;
        }
        if (dwRead > 0) {
            m_nBuffered = static_cast<int>(dwRead);
            return kReceived;
        }
        if (dw == WAIT_OBJECT_0) {
            // An empty read that ended at once: nap before the next look.
            HANDLE handles[2] = {stopEvent.NativeHandle(), m_hClosed};
            const DWORD dwNap = WaitForMultipleObjects(2, handles, FALSE, kPollMs);
            if (dwNap == WAIT_OBJECT_0)
                return kStopped;
            return dwNap == WAIT_OBJECT_0 + 1 ? kFailed : kReceived;
        }
        if (dw == WAIT_OBJECT_0 + 1)
            return kStopped;
        if (dw == WAIT_OBJECT_0 + 2)
            return kFailed;
        return kReceived; // nothing yet: the caller looks again
    }

    EPortFailure m_lastFailure = EPortFailure::kNone;
    std::atomic<HANDLE> m_hPort{INVALID_HANDLE_VALUE};
    HANDLE m_hClosed = nullptr;
    HANDLE m_hWaitDone = nullptr;
    HANDLE m_hReadDone = nullptr;
    HANDLE m_hWriteDone = nullptr;
    bool m_bPolled = false;
    bool m_bStatusSeen = false;
    bool m_bEventSeen = false; // a waiting WaitCommEvent has completed: the driver reports events
    BYTE m_buffer[4096];
    int m_nBuffered = 0;
    int m_nBufferPos = 0;
};

} // namespace

std::unique_ptr<CSerialPort> CreateDeviceSerialPort(std::string) {
    return std::make_unique<CWin32SerialPort>();
}

std::unique_ptr<CSerialPort> CreateSystemSerialPort() {
    return CreateSystemSerialPort("");
}

// "COMn" names the system's port n; the \\.\ form reaches every n, also those above 9.
std::string DefaultDeviceForPort(const std::string& strPortName) {
    if (strPortName.size() > 3 && (strPortName[0] == 'C' || strPortName[0] == 'c') &&
        (strPortName[1] == 'O' || strPortName[1] == 'o') &&
        (strPortName[2] == 'M' || strPortName[2] == 'm')) {
        bool bDigits = true;
        for (size_t i = 3; i < strPortName.size(); ++i)
            bDigits = bDigits && std::isdigit(static_cast<unsigned char>(strPortName[i]));
        if (bDigits)
            return "\\\\.\\" + strPortName;
    }
    return strPortName;
}

std::string DeviceForPortSetting(const std::string& strValue) {
    return DefaultDeviceForPort(strValue);
}

bool PortAccessByGroup() {
    return false;
}
