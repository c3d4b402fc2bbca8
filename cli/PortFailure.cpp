#include "cli/PortFailure.h"
#include "app/ZelkorDlg.h"
#include "platform/SerialPort.h"

#include <algorithm>
#include <cctype>

namespace {

// Why the port did not open, in the words of the line on standard error; for a busy port the lock
// file and its process, or how to clear an exclusive mode left behind.
std::string PortFailureWords(EPortFailure failure, const CPortBusyCause& cause, const std::string& strDevice,
                             const std::string& strAddress) {
    switch (failure) {
    case EPortFailure::kRefused:
        return "connection refused (" + strAddress + ")";
    case EPortFailure::kUnknownHost:
        return "unknown host (" + strAddress + ")";
    case EPortFailure::kUnreachable:
        return "host unreachable (" + strAddress + ")";
    case EPortFailure::kTimedOut:
        return "no connection within 5 s (" + strAddress + ")";
    case EPortFailure::kNotFound:
        return "not found";
    case EPortFailure::kBusy:
        break;
    case EPortFailure::kPermission:
        return PortAccessByGroup() ? "permission denied (sudo usermod -aG dialout $USER, then log in again)"
                                   : "permission denied";
    case EPortFailure::kNotSerial:
        return "not a serial device";
    default:
        return "cannot be opened";
    }
    const std::string strPid = std::to_string(cause.nPid);
    switch (cause.what) {
    case CPortBusyCause::kLockOfProcess:
        return "in use by another program (lock file " + cause.strLockFile + " of process " + strPid + ")";
    case CPortBusyCause::kLockBeingWritten:
        return "in use by another program (lock file " + cause.strLockFile + ", no process in it yet)";
    case CPortBusyCause::kLockNotAFile:
        return "blocked by " + cause.strLockFile +
               ", which is not a regular file and cannot be removed: remove it";
    case CPortBusyCause::kStaleExclusive:
        return "in exclusive mode, left by process " + strPid + ", which has ended (its lock file " +
               cause.strLockFile + " was stale); the mode ends when every program that has the port open " +
               "closes it (fuser -v " + strDevice + " names them)";
    case CPortBusyCause::kUnknown:
        break;
    }
    return "in use by another program";
}

bool NoDevice(const CZelkorDlg& dlg) {
    const std::string& strDevice = dlg.m_strPortFailureDevice;
    return strDevice.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

std::string PortFailureCause(const CZelkorDlg& dlg) {
    if (dlg.m_portFailure == EPortFailure::kNone)
        return std::string();
    const std::string& strDevice = dlg.m_strPortFailureDevice;
    if (NoDevice(dlg)) {
        // A com key that is there but empty: the port has no device to try.
        std::string strKey = dlg.m_strPortFailurePort;
        std::transform(strKey.begin(), strKey.end(), strKey.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return "the " + strKey + " key of the settings names no device";
    }
    return PortFailureWords(dlg.m_portFailure, dlg.m_portBusyCause, strDevice, dlg.m_strPortFailureAddress);
}

std::string PortFailureLine(const CZelkorDlg& dlg) {
    if (dlg.m_portFailure == EPortFailure::kNone)
        return std::string();
    return (NoDevice(dlg) ? dlg.m_strPortFailurePort : dlg.m_strPortFailureDevice) + ": " +
           PortFailureCause(dlg);
}
