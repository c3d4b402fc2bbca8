#include "platform/FileMapping.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// A large file is read in up to kPartsMax parts of at least kPartMin bytes each.
constexpr size_t kPartMin = size_t{8} << 20;
constexpr size_t kPartsMax = 4;

// Reads up to nSize bytes from nOffset into pData. The number of bytes read (fewer at the end of
// the file), or -1 on a read error.
ssize_t ReadAt(int fd, char* pData, size_t nSize, off_t nOffset) {
    size_t nRead = 0;
    while (nRead < nSize) {
        ssize_t n = pread(fd, pData + nRead, nSize - nRead, nOffset + static_cast<off_t>(nRead));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        nRead += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(nRead);
}

// Reads nSize bytes of the file into pData. Most of the time of a large copy goes to the kernel
// handing the fresh buffer its pages one by one, so a large file is read in a few parts side by
// side, each by its own thread. The result is the bytes up to the first part that came back
// short (the file shrank meanwhile), or -1 on a read error.
ssize_t ReadFile(int fd, char* pData, size_t nSize) {
    const size_t nParts = std::clamp<size_t>(nSize / kPartMin, 1, kPartsMax);
    // Parts start on page boundaries, so that no page is shared between two threads.
    const size_t nPart = ((nSize + nParts - 1) / nParts + 0xFFFF) & ~size_t{0xFFFF};
    ssize_t results[kPartsMax] = {};
    std::thread threads[kPartsMax];
    for (size_t i = 1; i < nParts; ++i) {
        const size_t nStart = i * nPart;
        const size_t nLength = nStart < nSize ? std::min(nPart, nSize - nStart) : 0;
        try {
            threads[i] = std::thread([fd, pData, nStart, nLength, &result = results[i]] {
                result = ReadAt(fd, pData + nStart, nLength, static_cast<off_t>(nStart));
            });
        } catch (const std::system_error&) {
            // No thread to spare: this thread reads the part itself.
            results[i] = ReadAt(fd, pData + nStart, nLength, static_cast<off_t>(nStart));
        }
    }
    results[0] = ReadAt(fd, pData, std::min(nPart, nSize), 0);
    for (size_t i = 1; i < nParts; ++i)
        if (threads[i].joinable())
            threads[i].join();

    size_t nRead = 0;
    for (size_t i = 0; i < nParts; ++i) {
        if (results[i] < 0)
            return -1;
        const size_t nStart = i * nPart;
        const size_t nLength = nStart < nSize ? std::min(nPart, nSize - nStart) : 0;
        nRead += static_cast<size_t>(results[i]);
        if (static_cast<size_t>(results[i]) < nLength)
            break;
    }
    return static_cast<ssize_t>(nRead);
}

} // namespace

// The read-only view is a private snapshot of the file taken when it is opened. A shared or
// private mapping would still follow the file: a build that truncates or rewrites its output in
// place while an operation streams it would make the process die of SIGBUS, or mix two versions
// of the text.
bool CFileMapping::OpenReadOnly(const std::string& strPath, size_t nMaxSize) {
    Unmap();
    m_bTooLarge = false;
    // O_NONBLOCK: a FIFO or a device given as the path must not block the open; it is refused below.
    int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const size_t nSize = static_cast<size_t>(st.st_size);
    if (nSize > nMaxSize) {
        close(fd);
        m_bTooLarge = true;
        return false;
    }
    char* pData = nullptr;
    size_t nRead = 0;
    if (nSize > 0) {
        pData = static_cast<char*>(std::malloc(nSize));
        if (!pData) {
            close(fd);
            return false;
        }
        // A file that shrinks meanwhile gives what it still holds; one that grows gives the size
        // it had at the open.
        const ssize_t n = ReadFile(fd, pData, nSize);
        if (n < 0) {
            std::free(pData);
            close(fd);
            return false;
        }
        nRead = static_cast<size_t>(n);
    }
    close(fd);
    m_pData = pData;
    m_nSize = nRead;
    m_bMapped = true;
    m_bWritable = false;
    return true;
}

bool CFileMapping::CreateWritable(const std::string& strPath, size_t nSize) {
    Unmap();
    int fd = open(strPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (nSize > 0) {
        // The blocks are reserved before the view exists: a store into a page the disk cannot
        // supply would kill the process with SIGBUS instead of failing here. A file system that
        // cannot reserve is emulated by the C library with writes, which fail just as well.
        if (posix_fallocate(fd, 0, static_cast<off_t>(nSize)) != 0) {
            // Give back whatever was reserved; the file stays, empty. Should that fail too, the
            // caller hears of the first failure all the same.
            if (ftruncate(fd, 0) != 0) {
            }
            close(fd);
            return false;
        }
        void* p = mmap(nullptr, nSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            return false;
        }
        m_pData = static_cast<char*>(p);
    }
    close(fd);
    m_nSize = nSize;
    m_bMapped = true;
    m_bWritable = true;
    return true;
}

void CFileMapping::Unmap() {
    if (m_pData) {
        if (m_bWritable) {
            msync(m_pData, m_nSize, MS_SYNC);
            munmap(m_pData, m_nSize);
        } else {
            std::free(m_pData);
        }
    }
    m_pData = nullptr;
    m_nSize = 0;
    m_bMapped = false;
    m_bWritable = false;
}
