#include "platform/Files.h"

#include "platform/Process.h"
#include "platform/win32/Text.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cwchar>

namespace {

bool WriteAll(HANDLE hFile, const std::string& strData) {
    const char* p = strData.data();
    size_t n = strData.size();
    while (n > 0) {
        // WriteFile takes a 32-bit count, so a longer string goes out in pieces of at most 256 MB;
        // after a short write the loop goes on from where it ended.
        DWORD dwChunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
        DWORD dwDone = 0;
        if (!WriteFile(hFile, p, dwChunk, &dwDone, nullptr) || dwDone == 0)
            return false;
        p += dwDone;
        n -= dwDone;
    }
    return true;
}

// Index of the first character after the last separator or drive colon: 3 for C:\a.txt, 0 for a
// bare name.
size_t NameStart(const std::wstring& wstrPath) {
    size_t n = wstrPath.find_last_of(L"\\/:");
    return n == std::wstring::npos ? 0 : n + 1;
}

// The temporaries of a replace are named <file>.<pid>.<n>.tmp, so that one a killed process left
// behind can be told from anybody else's file and from a temporary still being written.
std::wstring NextTempName(const std::wstring& wstrPath) {
    // Atomic, so that two threads replacing the same file get different names.
    static std::atomic<unsigned> s_nCounter{0};
    return wstrPath + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(s_nCounter++) +
           L".tmp";
}

// Removes temporaries of our pattern whose process is gone.
void RemoveStaleTemporaries(const std::wstring& wstrPath) {
    const std::wstring wstrDir = wstrPath.substr(0, NameStart(wstrPath));
    const std::wstring wstrBase = wstrPath.substr(NameStart(wstrPath));
    WIN32_FIND_DATAW found;
    HANDLE hFind = FindFirstFileW((wstrPath + L".*.tmp").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring wstrName = found.cFileName;
        // The wildcard matches more than our pattern, so each name is parsed again. For a.hex,
        // a.hex.1234.0.tmp gives pid 1234 and passes, while a.hex.old.tmp has no pid and is left
        // alone.
        if (wstrName.size() <= wstrBase.size() + 1 || wstrName.compare(0, wstrBase.size(), wstrBase) != 0)
            continue;
        const wchar_t* p = wstrName.c_str() + wstrBase.size() + 1;
        wchar_t* pEnd = nullptr;
        const long nPid = std::wcstol(p, &pEnd, 10);
        if (pEnd == p || *pEnd != L'.' || nPid <= 0)
            continue;
        const wchar_t* pCounter = pEnd + 1;
        std::wcstol(pCounter, &pEnd, 10);
        if (pEnd == pCounter || std::wcscmp(pEnd, L".tmp") != 0)
            continue;
        // A live process may still be writing its temporary, so that one stays.
        if (!IsProcessAlive(nPid))
            DeleteFileW((wstrDir + wstrName).c_str());
    } while (FindNextFileW(hFind, &found));
    FindClose(hFind);
}

// Reads a file on a disk whole, up to nMaxBytes. A name that opens a pipe, the console or another
// device is refused before a byte is read, so that nothing can hold the program up.
bool ReadRegular(const std::string& strPath, DWORD dwAccess, DWORD dwDisposition, size_t nMaxBytes,
                 std::string& strContent) {
    // Shared every way: an editor that has the file open does not make it unreadable, nor does this
    // read keep a replace from renaming a new file over it.
    HANDLE hFile = CreateFileW(WideFromUtf8(strPath).c_str(), dwAccess,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, dwDisposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool bOk = GetFileType(hFile) == FILE_TYPE_DISK && GetFileSizeEx(hFile, &size) && size.QuadPart >= 0 &&
               static_cast<unsigned long long>(size.QuadPart) <= nMaxBytes;
    std::string strData;
    char buf[4096];
    while (bOk) {
        DWORD dwRead = 0;
        if (!ReadFile(hFile, buf, sizeof buf, &dwRead, nullptr)) {
            bOk = false;
            break;
        }
        if (dwRead == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        bOk = strData.size() + dwRead <= nMaxBytes;
        strData.append(buf, dwRead);
    }
    CloseHandle(hFile);
    if (bOk)
        strContent.swap(strData);
    return bOk;
}

} // namespace

// Read access is enough: the file is only ever written by a replace (WriteFileAtomically), so a
// file the user made read-only is still read.
bool ReadOrCreateFile(const std::string& strPath, std::string& strContent, size_t nMaxBytes) {
    return ReadRegular(strPath, GENERIC_READ, OPEN_ALWAYS, nMaxBytes, strContent);
}

bool ReadRegularFile(const std::string& strPath, std::string& strContent, size_t nMaxBytes) {
    return ReadRegular(strPath, GENERIC_READ, OPEN_EXISTING, nMaxBytes, strContent);
}

bool PathIsMissing(const std::string& strPath) {
    if (GetFileAttributesW(WideFromUtf8(strPath).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD dwError = GetLastError();
    return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND;
}

bool WriteFileAtomically(const std::string& strPath, const std::string& strData, bool bFollowLink) {
    const std::wstring wstrPath = WideFromUtf8(strPath);
    // A file the user made read-only is not replaced, as Windows itself refuses to rename over
    // one (Wine would).
    const DWORD dwOld = GetFileAttributesW(wstrPath.c_str());
    if (dwOld != INVALID_FILE_ATTRIBUTES && (dwOld & FILE_ATTRIBUTE_READONLY) != 0 &&
        (bFollowLink || (dwOld & FILE_ATTRIBUTE_REPARSE_POINT) == 0))
        return false;
    RemoveStaleTemporaries(wstrPath);
    std::wstring wstrTemp;
    HANDLE hTemp = INVALID_HANDLE_VALUE;
    for (int nTry = 0; nTry < 100 && hTemp == INVALID_HANDLE_VALUE; ++nTry) {
        wstrTemp = NextTempName(wstrPath);
        hTemp = CreateFileW(wstrTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
        if (hTemp == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (hTemp == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = WriteAll(hTemp, strData) && FlushFileBuffers(hTemp);
    bOk = CloseHandle(hTemp) && bOk;
    if (bOk) {
        // ReplaceFileW keeps the old file's attributes and security; a file that is not there
        // yet, or a file system that cannot replace, takes the plain rename.
        // Not following a link (a reparse point at the name), only the rename, which replaces the
        // link itself.
        const DWORD dwAttributes = GetFileAttributesW(wstrPath.c_str());
        const bool bLinkToReplace = !bFollowLink && dwAttributes != INVALID_FILE_ATTRIBUTES &&
                                    (dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        bOk = dwAttributes != INVALID_FILE_ATTRIBUTES && !bLinkToReplace &&
              ReplaceFileW(wstrPath.c_str(), wstrTemp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                           nullptr, nullptr);
        if (!bOk)
            bOk = MoveFileExW(wstrTemp.c_str(), wstrPath.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!bOk)
        DeleteFileW(wstrTemp.c_str());
    return bOk;
}

bool CreateFileWhole(const std::string& strPath, const std::string& strData) {
    const std::wstring wstrPath = WideFromUtf8(strPath);
    // CREATE_NEW tests and creates in one step, so only one of two racing callers gets the name.
    HANDLE hFile =
        CreateFileW(wstrPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        const DWORD dwError = GetLastError();
        errno = dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return false;
    }
    bool bOk = WriteAll(hFile, strData);
    bOk = CloseHandle(hFile) && bOk;
    if (!bOk) {
        // A partial file left here would make every later creation of this name fail with EEXIST.
        DeleteFileW(wstrPath.c_str());
        errno = EIO;
    }
    return bOk;
}

bool AppendFileDurably(const std::string& strPath, const std::string& strData) {
    // FILE_APPEND_DATA alone: every write goes to the current end of the file.
    HANDLE hFile =
        CreateFileW(WideFromUtf8(strPath).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = WriteAll(hFile, strData);
    // The call stands before bOk so that the flush runs even after a failed write; the failure is
    // still returned.
    bOk = FlushFileBuffers(hFile) && bOk;
    return CloseHandle(hFile) && bOk;
}

std::string TemporaryNameBeside(const std::string& strPath) {
    return Utf8FromWide(NextTempName(WideFromUtf8(strPath)));
}

void RemoveStaleTemporariesBeside(const std::string& strPath) {
    RemoveStaleTemporaries(WideFromUtf8(strPath));
}
