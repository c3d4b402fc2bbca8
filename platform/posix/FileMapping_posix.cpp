#include "platform/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool CFileMapping::OpenReadOnly(const std::string& strPath) {
    Unmap();
    // O_NONBLOCK: a FIFO or a device given as the path must not block the open; it is refused below.
    int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    m_nSize = static_cast<size_t>(st.st_size);
    if (m_nSize > 0) {
        void* p = mmap(nullptr, m_nSize, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            m_nSize = 0;
            return false;
        }
        m_pData = static_cast<char*>(p);
    }
    close(fd);
    m_bMapped = true;
    m_bWritable = false;
    return true;
}

bool CFileMapping::CreateWritable(const std::string& strPath, size_t nSize) {
    Unmap();
    int fd = open(strPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (ftruncate(fd, static_cast<off_t>(nSize)) != 0) {
        close(fd);
        return false;
    }
    if (nSize > 0) {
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
        if (m_bWritable)
            msync(m_pData, m_nSize, MS_SYNC);
        munmap(m_pData, m_nSize);
    }
    m_pData = nullptr;
    m_nSize = 0;
    m_bMapped = false;
    m_bWritable = false;
}
