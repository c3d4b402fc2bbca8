/*
 * Finds the current directory and the program's own directory as UTF-8 paths, and joins a
 * directory and a name, adding a backslash only where no separator ends the directory.
 */
#include "platform/Directory.h"

#include "platform/win32/Text.h"

#include <windows.h>

bool GetCurrentDirectoryPath(std::string& strDir) {
    DWORD dwLen = GetCurrentDirectoryW(0, nullptr);
    if (dwLen == 0)
        return false;
    std::wstring wstr(dwLen, L'\0');
    DWORD dwGot = GetCurrentDirectoryW(dwLen, wstr.data());
    // The first length counts the terminating null, this one does not; dwGot >= dwLen means the
    // directory grew longer between the calls.
    if (dwGot == 0 || dwGot >= dwLen)
        return false;
    wstr.resize(dwGot);
    strDir = Utf8FromWide(wstr);
    return true;
}

std::string JoinPath(const std::string& strDir, const std::string& strName) {
    if (strDir.empty())
        return strName;
    if (strDir.back() == '\\' || strDir.back() == '/')
        return strDir + strName;
    return strDir + "\\" + strName;
}

bool GetProgramDirectory(std::string& strDir) {
    std::wstring wstr(MAX_PATH, L'\0');
    for (;;) {
        const DWORD dwGot = GetModuleFileNameW(nullptr, wstr.data(), static_cast<DWORD>(wstr.size()));
        if (dwGot == 0)
            return false;
        // A full buffer means a truncated path, so it doubles from 260 up to 33280 characters.
        if (dwGot < wstr.size()) {
            wstr.resize(dwGot);
            break;
        }
        if (wstr.size() > 32768)
            return false;
        wstr.resize(wstr.size() * 2);
    }
    const size_t nSep = wstr.find_last_of(L"\\/");
    if (nSep == std::wstring::npos)
        return false;
    wstr.resize(nSep);
    strDir = Utf8FromWide(wstr);
    return true;
}
