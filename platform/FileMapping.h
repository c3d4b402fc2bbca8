// Memory-mapped files: the HEX text is mapped read-only, the read report writable.
// POSIX uses open/mmap; Win32 would use CreateFileMapping/MapViewOfFile.
#pragma once

#include <cstddef>
#include <string>

class CFileMapping {
public:
    CFileMapping() = default;
    ~CFileMapping() { Unmap(); }
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // Maps an existing file for reading. An empty file maps as a valid view of size 0.
    bool OpenReadOnly(const std::string& strPath);
    // Creates (or truncates) the file at exactly nSize bytes and maps it for writing.
    bool CreateWritable(const std::string& strPath, size_t nSize);
    // Flushes a writable view and unmaps it; does nothing when nothing is mapped.
    void Unmap();

    bool IsMapped() const { return m_bMapped; }
    const char* Data() const { return m_pData; }
    char* WritableData() { return m_bWritable ? m_pData : nullptr; }
    size_t Size() const { return m_nSize; }

private:
    char* m_pData = nullptr;
    size_t m_nSize = 0;
    bool m_bMapped = false;
    bool m_bWritable = false;
};
