#include "platform/FileMapping.h"

#include "platform/win32/Text.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

// The read-only view is a private copy of the text taken at the open: a mapping would follow the
// file, so the copy is taken at once and the file let go. HEX files are small. The file is shared
// for reading, writing and deleting: an editor or a build that holds it open does not make it
// unreadable (while the view exists the file cannot be cut shorter under it).
bool CFileMapping::OpenReadOnly(const std::string& strPath, size_t nMaxSize) {
    Unmap();
    m_bTooLarge = false;
    HANDLE hFile = CreateFileW(WideFromUtf8(strPath).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    if (GetFileType(hFile) != FILE_TYPE_DISK || !GetFileSizeEx(hFile, &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2) {
        CloseHandle(hFile);
        return false;
    }
    const size_t nSize = static_cast<size_t>(size.QuadPart);
    if (nSize > nMaxSize) {
        CloseHandle(hFile);
        m_bTooLarge = true;
        return false;
    }
    char* pData = nullptr;
    if (nSize > 0) {
        // An empty file cannot be mapped; it gives an empty view.
        HANDLE hMap = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const void* pView = hMap ? MapViewOfFile(hMap, FILE_MAP_READ, 0, 0, nSize) : nullptr;
        pData = pView ? static_cast<char*>(std::malloc(nSize)) : nullptr;
        if (pData)
            std::memcpy(pData, pView, nSize);
        if (pView)
            UnmapViewOfFile(pView);
        if (hMap)
            CloseHandle(hMap);
        if (!pData) {
            CloseHandle(hFile);
            return false;
        }
    }
    CloseHandle(hFile);
    m_pData = pData;
    m_nSize = nSize;
    m_bMapped = true;
    m_bWritable = false;
    return true;
}

bool CFileMapping::CreateWritable(const std::string& strPath, size_t nSize) {
    Unmap();
    HANDLE hFile = CreateFileW(WideFromUtf8(strPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    if (nSize > 0) {
        // The file is given its size before the view exists, so that a full disk fails here
        // instead of in a store into the view.
        LARGE_INTEGER pos{};
        pos.QuadPart = static_cast<LONGLONG>(nSize);
        HANDLE hMap = nullptr;
        void* pView = nullptr;
        if (SetFilePointerEx(hFile, pos, nullptr, FILE_BEGIN) && SetEndOfFile(hFile))
            hMap = CreateFileMappingW(hFile, nullptr, PAGE_READWRITE, 0, 0, nullptr);
        if (hMap) {
            pView = MapViewOfFile(hMap, FILE_MAP_WRITE, 0, 0, nSize);
            CloseHandle(hMap);
        }
        if (!pView) {
            // Give back whatever was reserved; the file stays, empty.
            pos.QuadPart = 0;
            SetFilePointerEx(hFile, pos, nullptr, FILE_BEGIN);
            SetEndOfFile(hFile);
            CloseHandle(hFile);
            return false;
        }
        m_pData = static_cast<char*>(pView);
    }
    CloseHandle(hFile);
    m_nSize = nSize;
    m_bMapped = true;
    m_bWritable = true;
    return true;
}

void CFileMapping::Unmap() {
    if (m_pData) {
        if (m_bWritable) {
            FlushViewOfFile(m_pData, m_nSize);
            UnmapViewOfFile(m_pData);
        } else {
            std::free(m_pData);
        }
    }
    m_pData = nullptr;
    m_nSize = 0;
    m_bMapped = false;
    m_bWritable = false;
}
