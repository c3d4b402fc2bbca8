#include "platform/Files.h"

#include "platform/Process.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t nDone = write(fd, p, n);
        if (nDone < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += nDone;
        n -= static_cast<size_t>(nDone);
    }
    return true;
}

std::string DirectoryOf(const std::string& strPath) {
    size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    if (nSlash == 0)
        return "/";
    return strPath.substr(0, nSlash);
}

// Makes the rename itself durable; a failure here loses nothing that was written.
void SyncDirectory(const std::string& strDir) {
    int fd = open(strDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::string BaseNameOf(const std::string& strPath) {
    size_t nSlash = strPath.rfind('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

// The temporaries of a replace are named <file>.<pid>.<n>.tmp, so that one a killed process left
// behind can be told from anybody else's file and from a temporary still being written.
std::string NextTempName(const std::string& strPath) {
    static std::atomic<unsigned> s_nCounter{0};
    return strPath + "." + std::to_string(getpid()) + "." + std::to_string(s_nCounter++) + ".tmp";
}

// The pid in a name <strBase>.<pid>.<n>.tmp, or 0 when the name is not of that form.
long TempNamePid(const std::string& strName, const std::string& strBase) {
    if (strName.size() <= strBase.size() + 1 || strName.compare(0, strBase.size(), strBase) != 0 ||
        strName[strBase.size()] != '.')
        return 0;
    const char* p = strName.c_str() + strBase.size() + 1;
    long nPid = 0;
    int nDigits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++nDigits > 10)
            return 0;
        nPid = nPid * 10 + (*p - '0');
    }
    if (nDigits == 0 || *p++ != '.')
        return 0;
    const char* pCounter = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == pCounter || std::strcmp(p, ".tmp") != 0)
        return 0;
    return nPid;
}

// A process killed between naming its temporary and the rename leaves the temporary behind (and
// every one, where the file system has no unnamed files). Only names of our own pattern whose
// process is gone are taken: a live process may be about to rename its temporary.
void RemoveStaleTemporaries(const std::string& strPath) {
    DIR* pDir = opendir(DirectoryOf(strPath).c_str());
    if (!pDir)
        return;
    const std::string strBase = BaseNameOf(strPath);
    while (const dirent* pEntry = readdir(pDir)) {
        const long nPid = TempNamePid(pEntry->d_name, strBase);
        if (nPid > 0 && !IsProcessAlive(nPid))
            unlinkat(dirfd(pDir), pEntry->d_name, 0);
    }
    closedir(pDir);
}

// Gives an unnamed (O_TMPFILE) file a name; fails with EEXIST when the name is taken.
bool NameUnnamedFile(int fd, const std::string& strPath) {
    const std::string strSelf = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, strSelf.c_str(), AT_FDCWD, strPath.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the temporary the old file's permissions, writes the data and flushes it to the disk.
bool FillTemporary(int fd, const std::string& strData, const mode_t* pMode) {
    if (pMode && fchmod(fd, *pMode & 07777) != 0)
        return false;
    return WriteAll(fd, strData.data(), strData.size()) && fsync(fd) == 0;
}

enum TempResult { kTempWritten, kTempFailed, kTempUnsupported };

// The temporary is written as an unnamed file and gets its name only once it is complete and on
// the disk, so that a kill during the slow part leaves nothing behind.
TempResult WriteUnnamedTemporary(const std::string& strPath, const std::string& strData, const mode_t* pMode,
                                 std::string& strTemp) {
    // The mode 0666 lets the umask decide the permissions of a new settings file.
    int fd = open(DirectoryOf(strPath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return kTempUnsupported;
    if (!FillTemporary(fd, strData, pMode)) {
        close(fd);
        return kTempFailed;
    }
    TempResult result = kTempFailed;
    for (int nTry = 0; nTry < 100; ++nTry) {
        strTemp = NextTempName(strPath);
        if (NameUnnamedFile(fd, strTemp)) {
            result = kTempWritten;
            break;
        }
        if (errno != EEXIST) {
            // Without /proc the file cannot be named; the data is written once more under a name.
            result = kTempUnsupported;
            break;
        }
    }
    if (close(fd) != 0 && result == kTempWritten) {
        unlink(strTemp.c_str());
        result = kTempFailed;
    }
    return result;
}

// The temporary under its name from the start, where the file system has no unnamed files.
TempResult WriteNamedTemporary(const std::string& strPath, const std::string& strData, const mode_t* pMode,
                               std::string& strTemp) {
    // O_EXCL keeps us off anybody else's file.
    int fd = -1;
    for (int nTry = 0; nTry < 100 && fd < 0; ++nTry) {
        strTemp = NextTempName(strPath);
        fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return kTempFailed;
    }
    if (fd < 0)
        return kTempFailed;
    bool bOk = FillTemporary(fd, strData, pMode);
    bOk = (close(fd) == 0) && bOk;
    if (!bOk) {
        unlink(strTemp.c_str());
        return kTempFailed;
    }
    return kTempWritten;
}

// Reads a regular file whole, opened with nFlags, up to nMaxBytes. What stands under the name is
// looked at before it is opened, so that no device is opened at all, and again once it is open;
// O_NONBLOCK keeps the open of a FIFO put there meanwhile from waiting for a writer.
bool ReadRegular(const std::string& strPath, int nFlags, size_t nMaxBytes, std::string& strContent) {
    struct stat st;
    if (stat(strPath.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return false;
    } else if (errno != ENOENT || !(nFlags & O_CREAT)) {
        return false;
    }
    const int fd = open(strPath.c_str(), nFlags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::string strData;
    bool bOk = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) <= nMaxBytes;
    char buf[4096];
    while (bOk) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bOk = n == 0;
            break;
        }
        // A file that grows while it is read is held to the same limit.
        bOk = strData.size() + static_cast<size_t>(n) <= nMaxBytes;
        strData.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (bOk)
        strContent.swap(strData);
    return bOk;
}

} // namespace

bool ReadOrCreateFile(const std::string& strPath, std::string& strContent, size_t nMaxBytes) {
    return ReadRegular(strPath, O_RDWR | O_CREAT, nMaxBytes, strContent);
}

bool ReadRegularFile(const std::string& strPath, std::string& strContent, size_t nMaxBytes) {
    return ReadRegular(strPath, O_RDONLY, nMaxBytes, strContent);
}

bool PathIsMissing(const std::string& strPath) {
    struct stat st;
    return lstat(strPath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool WriteFileAtomically(const std::string& strPathGiven, const std::string& strData, bool bFollowLink) {
    // A symbolic link keeps pointing at the file: the file it names is the one replaced. Not
    // followed, the link is renamed over, and its target neither read nor written.
    std::string strPath = strPathGiven;
    struct stat stLink;
    const bool bLink = lstat(strPath.c_str(), &stLink) == 0 && S_ISLNK(stLink.st_mode);
    if (bLink && bFollowLink) {
        char* pszReal = realpath(strPath.c_str(), nullptr);
        if (pszReal) {
            strPath = pszReal;
            free(pszReal);
        }
    }

    RemoveStaleTemporaries(strPath);

    struct stat st;
    const bool bExists = !(bLink && !bFollowLink) && stat(strPath.c_str(), &st) == 0;
    const mode_t* pMode = bExists ? &st.st_mode : nullptr;
    std::string strTemp;
    TempResult result = WriteUnnamedTemporary(strPath, strData, pMode, strTemp);
    if (result == kTempUnsupported)
        result = WriteNamedTemporary(strPath, strData, pMode, strTemp);
    if (result != kTempWritten)
        return false;
    if (rename(strTemp.c_str(), strPath.c_str()) != 0) {
        unlink(strTemp.c_str());
        return false;
    }
    SyncDirectory(DirectoryOf(strPath));
    return true;
}

bool CreateFileWhole(const std::string& strPath, const std::string& strData) {
    int fd = open(DirectoryOf(strPath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const bool bWritten = WriteAll(fd, strData.data(), strData.size());
        const bool bNamed = bWritten && NameUnnamedFile(fd, strPath);
        const int nError = errno;
        close(fd);
        if (bNamed)
            return true;
        errno = nError;
        if (!bWritten || nError == EEXIST)
            return false;
        // The file cannot be named without /proc: create it under its name instead.
    }
    fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool bOk = WriteAll(fd, strData.data(), strData.size());
    const int nError = errno;
    bOk = (close(fd) == 0) && bOk;
    if (!bOk) {
        unlink(strPath.c_str());
        errno = nError;
    }
    return bOk;
}

bool AppendFileDurably(const std::string& strPath, const std::string& strData) {
    // O_APPEND: every write lands at the end as one piece, whoever else appends.
    int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool bOk = WriteAll(fd, strData.data(), strData.size());
    bOk = fsync(fd) == 0 && bOk;
    return close(fd) == 0 && bOk;
}

std::string TemporaryNameBeside(const std::string& strPath) {
    return NextTempName(strPath);
}

void RemoveStaleTemporariesBeside(const std::string& strPath) {
    RemoveStaleTemporaries(strPath);
}
