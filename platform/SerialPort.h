// The serial port as the link's worker threads use it. The POSIX implementation uses termios and
// poll(); a Win32 one would use CreateFile with overlapped I/O, WaitCommEvent, ClearCommError and
// EscapeCommFunction. Tests put fake ports behind the same interface.
#pragma once

#include "platform/Sync.h"
#include "platform/Types.h"

#include <atomic>
#include <memory>
#include <string>

class CReplySource;

// Why the last Open of a port failed.
enum class EPortFailure {
    kNone,       // the port opened
    kNotFound,   // no such device (or no usable path for it)
    kBusy,       // another program holds it (lock file, exclusive mode or flock)
    kPermission, // the user may not open it for reading and writing
    kNotSerial,  // it opened, but is not a terminal
    kOther,      // any other failure
    // Network ports (LastFailureAddress names the address):
    kRefused,     // the server refused the connection (nothing listens there)
    kUnknownHost, // the host name does not resolve
    kUnreachable, // no route to the host or its network
    kTimedOut,    // the connection did not come up within its time-out
};

// What was found holding a busy port, where the port can tell (kBusy only).
struct CPortBusyCause {
    enum EWhat {
        kUnknown,          // exclusive mode or flock of another program, or nothing more known
        kLockOfProcess,    // the lock file of a live process, nPid
        kLockBeingWritten, // a fresh lock file without a pid in it yet
        kLockNotAFile,     // something that is not a regular file (a FIFO, a directory) under the
                           // lock file's name, which could not be removed
        kStaleExclusive,   // exclusive mode on the terminal, and the lock file was left by nPid,
                           // which has ended
    };
    EWhat what = kUnknown;
    std::string strLockFile; // the lock file's path, for every kind but kUnknown
    long nPid = 0;
};

class CSerialPort {
public:
    enum WaitResult {
        kReceived, // bytes are waiting to be read
        kBreak,    // a break condition was received
        kStopped,  // the stop event was signalled
        kFailed,   // the port is gone or the wait failed
    };

    virtual ~CSerialPort() = default;

    // Opens the device exclusively and configures 19 200 baud, 8N1, no flow control, raw. A port
    // that another program holds (lock file, exclusive mode or flock) does not open.
    virtual bool Open(const std::string& strDevice) = 0;
    virtual bool IsOpen() const = 0;
    // Why the last Open failed; kNone after one that succeeded. Ports that cannot tell give kOther.
    virtual EPortFailure LastFailure() const { return IsOpen() ? EPortFailure::kNone : EPortFailure::kOther; }
    // After a kBusy failure: what holds the port, as far as it is known.
    virtual CPortBusyCause LastBusyCause() const { return {}; }
    // After a failure of a network port: the address it tried, "HOST:PORT"; "" for other ports.
    virtual std::string LastFailureAddress() const { return {}; }
    // Puts the transmit line into the break state (the line stays there until the port closes).
    virtual void SetBreak() = 0;
    virtual void Close() = 0;
    // Writes one byte and returns once it has been handed to the driver. false: not written.
    virtual bool WriteByte(BYTE by) = 0;
    // Writes nCount bytes in order and returns once they have been handed to the driver, in as few
    // system calls as the driver's room allows. A byte that finds no room within the port's wait is
    // dropped as WriteByte drops it, and the rest still goes on; once the port has failed the rest is
    // dropped. Returns the count handed over. This one writes byte by byte.
    virtual int Write(const BYTE* pData, int nCount) {
        int nWritten = 0;
        for (int i = 0; i < nCount; ++i)
            nWritten += WriteByte(pData[i]) ? 1 : 0;
        return nWritten;
    }
    // Sleeps until received bytes or a break are there, or the stop event (manual-reset) is
    // signalled; received bytes win over the stop. Does not consume the stop event. Reports
    // kFailed when the port is hung up or gone, or is closed by another thread during the wait.
    virtual WaitResult WaitEvent(CEvent& stopEvent) = 0;
    // Reads what is waiting, at most nMax bytes; line errors are cleared and ignored.
    // Returns the count read (0 when nothing was waiting), -1 when the port failed.
    virtual int Read(BYTE* pBuffer, int nMax) = 0;
    // Whether the other end is served by threads of this process (the built-in simulator), so
    // that every exchange is a hand-off between threads here; false for a device of the system.
    virtual bool IsInProcess() const { return false; }
    // A port whose programmer answers in the engine's own thread (platform/ReplySource.h): the
    // link runs no worker threads on it. Null for every port with a line behind it.
    virtual CReplySource* ReplySource() { return nullptr; }
    // Asks the far end to drop what it holds of received bytes not yet delivered here, where
    // there is such an end (a serial server); the caller drops what has arrived. Called by the
    // thread that opens and closes the port, while the workers run.
    virtual void PurgeInput() {}

    // How often WaitEvent has woken or looked at the line again: a port with nothing to give is
    // slept on, so the count stands still (or moves at the pace of a driver that must be looked
    // at). Tests read it to tell a sleeping reader from a spinning one.
    virtual unsigned long WaitRounds() const { return m_nWaitRounds.load(std::memory_order_relaxed); }
    // How often Write has waited for room in the driver (a wait that may last the port's write
    // time-out): once per stall, not once per byte dropped in it.
    virtual unsigned long RoomWaits() const { return m_nRoomWaits.load(std::memory_order_relaxed); }

protected:
    void CountWaitRound() { m_nWaitRounds.fetch_add(1, std::memory_order_relaxed); }
    void CountRoomWait() { m_nRoomWaits.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<unsigned long> m_nWaitRounds{0};
    std::atomic<unsigned long> m_nRoomWaits{0};
};

// The serial port of this operating system: a device, or a serial server on the network for the
// names "net:HOST:PORT" and "rfc2217://HOST:PORT" (platform/NetPort.h). For a device it takes the
// conventional UUCP lock file of the device in strLockDir while it is open, where that directory is writable;
// "" takes none.
std::unique_ptr<CSerialPort> CreateSystemSerialPort(std::string strLockDir);
// The same with the system's lock directory, /var/lock.
std::unique_ptr<CSerialPort> CreateSystemSerialPort();

// The device that a port name stands for when no setting says otherwise:
// "COM1".."COM4" → /dev/ttyS0../dev/ttyS3 on Linux; any other name is returned unchanged.
std::string DefaultDeviceForPort(const std::string& strPortName);
// Whether the system gives its serial ports to a group (Linux: dialout), so that a user whom a
// port refuses gets it by joining the group; not so on Windows.
bool PortAccessByGroup();

// The device that the value of a com1..com4 settings key names. On Windows a key takes the names
// that a port given on the command line takes: COMn for any n (then in the \\.\ form that
// reaches n above 9), \\.\COMn, or a device path. Elsewhere the value is the device's path as
// it stands.
std::string DeviceForPortSetting(const std::string& strValue);
