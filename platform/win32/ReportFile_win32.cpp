#include "platform/ReportFile.h"

#include "platform/Files.h"
#include "platform/win32/Text.h"

#include <windows.h>

namespace {

HANDLE AsHandle(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

bool SetSize(HANDLE hFile, size_t nSize) {
    LARGE_INTEGER pos{};
    pos.QuadPart = static_cast<LONGLONG>(nSize);
    return SetFilePointerEx(hFile, pos, nullptr, FILE_BEGIN) && SetEndOfFile(hFile);
}

} // namespace

CReportFile::ECreate CReportFile::Create(const std::string& strPath) {
    Close();
    m_strPath = strPath;
    // A folder of that name cannot be replaced; a reparse point (a link to a file) is, by the
    // rename, and never written through.
    const DWORD dwAttributes = GetFileAttributesW(WideFromUtf8(strPath).c_str());
    if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ECreate::kCannotCreate;

    RemoveStaleTemporariesBeside(strPath);
    HANDLE hFile = INVALID_HANDLE_VALUE;
    for (int nTry = 0; nTry < 100 && hFile == INVALID_HANDLE_VALUE; ++nTry) {
        m_strTemp = TemporaryNameBeside(strPath);
        // CREATE_NEW: only a file made here and now. Nobody else may write it while it is open, so
        // nobody can truncate it under the read; readers (the editor) may, and sharing the deletion
        // lets it be renamed while open.
        hFile = CreateFileW(WideFromUtf8(m_strTemp).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (hFile == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (hFile == INVALID_HANDLE_VALUE) {
        m_strTemp.clear();
        return ECreate::kCannotCreate;
    }
    m_hFile = reinterpret_cast<intptr_t>(hFile);
    m_bPlaced = false;
    return ECreate::kCreated;
}

bool CReportFile::Reserve(size_t nSize) {
    if (m_hFile == -1 || m_bPlaced)
        return false;
    if (!SetSize(AsHandle(m_hFile), nSize)) {
        // Whatever was reserved is given back at once.
        SetSize(AsHandle(m_hFile), 0);
        return false;
    }
    return true;
}

bool CReportFile::Place() {
    if (m_hFile == -1 || m_bPlaced)
        return false;
    const std::wstring wstrTemp = WideFromUtf8(m_strTemp);
    if (!MoveFileExW(wstrTemp.c_str(), WideFromUtf8(m_strPath).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        CloseHandle(AsHandle(m_hFile));
        m_hFile = -1;
        DeleteFileW(wstrTemp.c_str());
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
    SetSize(AsHandle(m_hFile), 0);
    CloseHandle(AsHandle(m_hFile));
    m_hFile = -1;
    // Without MOVEFILE_REPLACE_EXISTING the move takes no name that is in use.
    const std::wstring wstrTemp = WideFromUtf8(m_strTemp);
    if (!MoveFileExW(wstrTemp.c_str(), WideFromUtf8(m_strPath).c_str(), 0))
        DeleteFileW(wstrTemp.c_str());
    m_strTemp.clear();
}

bool CReportFile::WriteAt(size_t nPos, const char* p, size_t n) {
    if (m_hFile == -1)
        return false;
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(nPos) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(nPos) >> 32);
        const DWORD dwChunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
        DWORD dwDone = 0;
        if (!WriteFile(AsHandle(m_hFile), p, dwChunk, &dwDone, &at) || dwDone == 0)
            return false;
        p += dwDone;
        n -= dwDone;
        nPos += dwDone;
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
    FlushFileBuffers(AsHandle(m_hFile));
    CloseHandle(AsHandle(m_hFile));
    m_hFile = -1;
    m_bPlaced = false;
}
