#include "platform/posix/UucpLock.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How old a lock file without a pid in it must be before it counts as left behind: a program that
// creates its lock before writing the pid shows an empty one for a moment.
constexpr time_t kUnreadableLockAgeS = 10;

// The UUCP lock file name of a device: LCK.. and the device's path under /dev with '/' as '_'
// (LCK..ttyUSB0, LCK..pts_5). Symbolic links are resolved first, so that every name of one device
// (/dev/serial/by-id/..., a link to a pty elsewhere) gives the same lock; a device that is not
// under /dev gets none.
std::string LockFileNameOf(const std::string& strDevice) {
    char* pszReal = realpath(strDevice.c_str(), nullptr);
    if (!pszReal)
        return "";
    std::string strReal = pszReal;
    free(pszReal);
    const std::string strDev = "/dev/";
    if (strReal.size() <= strDev.size() || strReal.compare(0, strDev.size(), strDev) != 0)
        return "";
    std::string strName = strReal.substr(strDev.size());
    for (char& ch : strName)
        if (ch == '/')
            ch = '_';
    return "LCK.." + strName;
}

// What is under a lock file's name.
struct CLockFound {
    enum EKind {
        kGone,     // nothing
        kPid,      // a regular file with a pid in it
        kNoPid,    // a regular file without a readable pid, or one that cannot be looked at
        kNotAFile, // a FIFO, a directory, a symbolic link, a socket or a device: no process's lock
    };
    EKind kind = kGone;
    long nPid = 0;
    time_t tModified = 0;
};

// Reads the pid of a lock file, written in ASCII (ten characters, right-aligned, and a newline,
// though any blanks are accepted). Only a regular file is opened, and without blocking or
// following a link, so that a FIFO or a device planted under the name cannot hang or touch us.
CLockFound ReadLockFile(const std::string& strPath) {
    CLockFound found;
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0) {
        found.kind = errno == ENOENT ? CLockFound::kGone : CLockFound::kNoPid;
        return found;
    }
    found.tModified = st.st_mtime;
    found.kind = CLockFound::kNotAFile;
    if (!S_ISREG(st.st_mode))
        return found;
    int fd = open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        found.kind = errno == ENOENT  ? CLockFound::kGone
                     : errno == ELOOP ? CLockFound::kNotAFile
                                      : CLockFound::kNoPid;
        return found;
    }
    // Replaced by something else since the look above: judged by what was opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return found;
    }
    found.tModified = st.st_mtime;
    found.kind = CLockFound::kNoPid;
    char szText[32] = {};
    ssize_t n = read(fd, szText, sizeof szText - 1);
    close(fd);
    if (n <= 0)
        return found;
    char* pEnd = nullptr;
    errno = 0;
    long nPid = std::strtol(szText, &pEnd, 10);
    if (errno != 0 || pEnd == szText || nPid <= 0 || nPid > INT_MAX)
        return found;
    found.kind = CLockFound::kPid;
    found.nPid = nPid;
    return found;
}

// Removes what is under the lock's name: a directory only when it is empty.
bool RemoveLockEntry(const std::string& strPath) {
    struct stat st;
    if (lstat(strPath.c_str(), &st) != 0)
        return errno == ENOENT;
    const int rc = S_ISDIR(st.st_mode) ? rmdir(strPath.c_str()) : unlink(strPath.c_str());
    return rc == 0 || errno == ENOENT;
}

} // namespace

bool CUucpLock::Acquire(const std::string& strLockDir, const std::string& strDevice) {
    Release();
    m_busy = CPortBusyCause();
    m_nStalePid = 0;
    m_strLockPath.clear();
    if (strLockDir.empty() || access(strLockDir.c_str(), W_OK | X_OK) != 0)
        return true;
    const std::string strName = LockFileNameOf(strDevice);
    if (strName.empty())
        return true;
    const std::string strPath = strLockDir + "/" + strName;
    m_strLockPath = strPath;
    char szPid[16];
    std::snprintf(szPid, sizeof szPid, "%10ld\n", static_cast<long>(getpid()));
    // A few rounds: what is left behind is removed and the creation tried again.
    for (int nTry = 0; nTry < 3; ++nTry) {
        if (CreateFileWhole(strPath, szPid)) {
            m_strPath = strPath;
            return true;
        }
        if (errno != EEXIST)
            return true; // the directory does not take our file after all: go without
        const CLockFound found = ReadLockFile(strPath);
        switch (found.kind) {
        case CLockFound::kGone:
            break;
        case CLockFound::kPid:
            if (IsProcessAlive(found.nPid)) {
                // Held, by another program or by another port of ours.
                m_busy = {CPortBusyCause::kLockOfProcess, strPath, found.nPid};
                return false;
            }
            if (RemoveLockEntry(strPath))
                m_nStalePid = found.nPid; // left by a process that is gone
            break;
        case CLockFound::kNoPid:
            if (time(nullptr) - found.tModified < kUnreadableLockAgeS) {
                m_busy = {CPortBusyCause::kLockBeingWritten, strPath, 0};
                return false; // being written, most likely
            }
            RemoveLockEntry(strPath);
            break;
        case CLockFound::kNotAFile:
            if (!RemoveLockEntry(strPath)) {
                m_busy = {CPortBusyCause::kLockNotAFile, strPath, 0};
                return false;
            }
            break;
        }
    }
    m_busy = {CPortBusyCause::kUnknown, strPath, 0};
    return false;
}

void CUucpLock::Release() {
    if (m_strPath.empty())
        return;
    const CLockFound found = ReadLockFile(m_strPath);
    if (found.kind == CLockFound::kPid && found.nPid == getpid())
        unlink(m_strPath.c_str());
    m_strPath.clear();
}
