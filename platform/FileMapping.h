// File views: the HEX text as a read-only snapshot, the read report as a writable mapping.
// POSIX reads the HEX file into memory and maps the report with mmap; Win32 would use
// CreateFileMapping/MapViewOfFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CFileMapping {
public:
    CFileMapping() = default;
    ~CFileMapping() { Unmap(); }
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // Opens an existing regular file for reading: the view holds the text as it was at the open,
    // whatever happens to the file afterwards. An empty file gives a valid view of size 0. A file
    // larger than nMaxSize is not read: false, and TooLarge() tells why.
    bool OpenReadOnly(const std::string& strPath, size_t nMaxSize = SIZE_MAX);
    bool TooLarge() const { return m_bTooLarge; }
    // Creates (or truncates) the file at exactly nSize bytes, with its blocks reserved, and maps
    // it for writing. False when the disk cannot hold it (the file is left empty).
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
    bool m_bTooLarge = false;
};
