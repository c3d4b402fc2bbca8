#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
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

} // namespace

bool ReadOrCreateFile(const std::string& strPath, std::string& strContent) {
    int fd = open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::string strData;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        strData.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    strContent.swap(strData);
    return true;
}

bool WriteFileAtomically(const std::string& strPathGiven, const std::string& strData) {
    static std::atomic<unsigned> s_nCounter{0};

    // A symbolic link keeps pointing at the file: the file it names is the one replaced.
    std::string strPath = strPathGiven;
    struct stat stLink;
    if (lstat(strPath.c_str(), &stLink) == 0 && S_ISLNK(stLink.st_mode)) {
        char* pszReal = realpath(strPath.c_str(), nullptr);
        if (pszReal) {
            strPath = pszReal;
            free(pszReal);
        }
    }

    // A name of our own next to the target; O_EXCL keeps us off anybody else's file, and the
    // mode 0666 lets the umask decide the permissions of a new settings file.
    std::string strTemp;
    int fd = -1;
    for (int nTry = 0; nTry < 100 && fd < 0; ++nTry) {
        strTemp = strPath + "." + std::to_string(getpid()) + "." + std::to_string(s_nCounter++) + ".tmp";
        fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    struct stat st;
    bool bOk = true;
    if (stat(strPath.c_str(), &st) == 0)
        bOk = fchmod(fd, st.st_mode & 07777) == 0;
    bOk = bOk && WriteAll(fd, strData.data(), strData.size());
    bOk = bOk && fsync(fd) == 0;
    bOk = (close(fd) == 0) && bOk;
    bOk = bOk && rename(strTemp.c_str(), strPath.c_str()) == 0;
    if (!bOk) {
        unlink(strTemp.c_str());
        return false;
    }
    SyncDirectory(DirectoryOf(strPath));
    return true;
}
