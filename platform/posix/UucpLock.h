// The conventional UUCP lock file of a serial device (LCK..ttyUSB0 in /var/lock), so that terminal
// programs and this host do not fight over a port.
#pragma once

#include "platform/SerialPort.h"

#include <string>

class CUucpLock {
public:
    CUucpLock() = default;
    ~CUucpLock() { Release(); }
    CUucpLock(const CUucpLock&) = delete;
    CUucpLock& operator=(const CUucpLock&) = delete;

    // true when we hold the lock now, or no lock applies (no lock directory, or one we may not
    // write, or a device outside /dev); false when the port is busy, and BusyCause() tells why.
    // A lock left by a process that is gone, and anything under the lock's name that is not a
    // regular file, is removed and replaced by ours.
    bool Acquire(const std::string& strLockDir, const std::string& strDevice);
    // Removes our lock file, unless somebody has replaced it with their own meanwhile.
    void Release();

    const CPortBusyCause& BusyCause() const { return m_busy; }
    // The pid of a process that had ended and whose lock file the last Acquire replaced, 0 for none.
    long ReplacedStalePid() const { return m_nStalePid; }
    const std::string& LockPath() const { return m_strLockPath; }

private:
    std::string m_strPath;     // our lock file while we hold it
    std::string m_strLockPath; // the lock file's path of the last Acquire
    CPortBusyCause m_busy;
    long m_nStalePid = 0;
};
