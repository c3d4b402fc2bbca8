#include "platform/ReportFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

CReportFile::ECreate CReportFile::Create(const std::string& strPath) {
    Close();
    m_strPath = strPath;
    // lstat: a symbolic link is looked at itself; it is replaced by the rename, never followed.
    struct stat st {};
    const bool bExists = lstat(strPath.c_str(), &st) == 0;
    if (bExists && S_ISDIR(st.st_mode))
        return ECreate::kCannotCreate;
    const bool bNotAFile = bExists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);

    RemoveStaleTemporariesBeside(strPath);
    int fd = -1;
    for (int nTry = 0; nTry < 100 && fd < 0; ++nTry) {
        m_strTemp = TemporaryNameBeside(strPath);
        // O_EXCL|O_NOFOLLOW: only a file made here and now, never one somebody placed at the name.
        fd = open(m_strTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_strTemp.clear();
        return ECreate::kCannotCreate;
    }
    m_hFile = fd;
    m_bPlaced = false;
    // The new report keeps what the old one allowed (a private report stays private).
    if (bExists && S_ISREG(st.st_mode))
        (void)fchmod(fd, st.st_mode & 0777);
    return bNotAFile ? ECreate::kNotAFile : ECreate::kCreated;
}

bool CReportFile::Reserve(size_t nSize) {
    if (m_hFile == -1 || m_bPlaced)
        return false;
    const int fd = static_cast<int>(m_hFile);
    // A file beyond the process's size limit would not fail but kill it with SIGXFSZ.
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && nSize > limit.rlim_cur)
        return false;
    // A file system that cannot reserve is emulated by the C library with writes, which fail on a
    // full disk just as well.
    if (nSize > 0 && posix_fallocate(fd, 0, static_cast<off_t>(nSize)) != 0) {
        // Whatever was reserved is given back at once.
        if (ftruncate(fd, 0) != 0) {
        }
        return false;
    }
    return true;
}

bool CReportFile::Place() {
    if (m_hFile == -1 || m_bPlaced)
        return false;
    if (rename(m_strTemp.c_str(), m_strPath.c_str()) != 0) {
        unlink(m_strTemp.c_str());
        close(static_cast<int>(m_hFile));
        m_hFile = -1;
        m_strTemp.clear();
        return false;
    }
    m_bPlaced = true;
    m_strTemp.clear();
    return true;
}

void CReportFile::Abandon() {
    if (m_hFile == -1 || m_bPlaced)
        return;
    const int fd = static_cast<int>(m_hFile);
    // Emptied, it stands in for the report where none was; should that fail, the zero bytes of a
    // partial reservation stand in just as well.
    if (ftruncate(fd, 0) != 0) {
    }
    close(fd);
    m_hFile = -1;
    // link() takes no name that is in use, a dangling symbolic link included: an old report or
    // whatever else stands at the name is left as it is.
    if (link(m_strTemp.c_str(), m_strPath.c_str()) != 0) {
    }
    unlink(m_strTemp.c_str());
    m_strTemp.clear();
}

bool CReportFile::WriteAt(size_t nPos, const char* p, size_t n) {
    if (m_hFile == -1)
        return false;
    const int fd = static_cast<int>(m_hFile);
    while (n > 0) {
        const ssize_t nDone = pwrite(fd, p, n, static_cast<off_t>(nPos));
        if (nDone < 0 && errno == EINTR)
            continue;
        if (nDone <= 0)
            return false;
        p += nDone;
        n -= static_cast<size_t>(nDone);
        nPos += static_cast<size_t>(nDone);
    }
    return true;
}

void CReportFile::Close() {
    if (m_hFile == -1)
        return;
    if (!m_bPlaced) {
        Abandon();
        return;
    }
    // On the disk before the read counts as done; a failure here has nobody left to tell.
    fdatasync(static_cast<int>(m_hFile));
    close(static_cast<int>(m_hFile));
    m_hFile = -1;
    m_bPlaced = false;
}
