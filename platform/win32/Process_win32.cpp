#include "platform/Process.h"

#include "platform/win32/Text.h"

#include <windows.h>

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::wstring QuoteArgument(const std::wstring& wstrArg) {
    if (!wstrArg.empty() && wstrArg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return wstrArg;
    std::wstring wstrOut = L"\"";
    size_t nBackslashes = 0;
    for (wchar_t ch : wstrArg) {
        if (ch == L'\\') {
            ++nBackslashes;
            continue;
        }
        if (ch == L'"')
            wstrOut.append(nBackslashes * 2 + 1, L'\\');
        else
            wstrOut.append(nBackslashes, L'\\');
        nBackslashes = 0;
        wstrOut += ch;
    }
    wstrOut.append(nBackslashes * 2, L'\\');
    wstrOut += L'"';
    return wstrOut;
}

// Starts the command line without waiting; nothing of ours is inherited.
bool StartCommandLine(std::wstring wstrCommand) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, wstrCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty())
        return false;
    std::wstring wstrCommand;
    for (const std::string& strArg : argv) {
        if (!wstrCommand.empty())
            wstrCommand += L' ';
        wstrCommand += QuoteArgument(WideFromUtf8(strArg));
    }
    return StartCommandLine(wstrCommand);
}

// Notepad takes the rest of its command line as the file name, quoted or not; a path with
// blanks is quoted so that no other program could take it for several arguments.
bool StartTextEditor(const std::string& strPath) {
    const std::wstring wstrPath = WideFromUtf8(strPath);
    const bool bQuote = wstrPath.find_first_of(L" \t") != std::wstring::npos;
    return StartCommandLine(L"Notepad " + (bQuote ? L"\"" + wstrPath + L"\"" : wstrPath));
}

bool IsProcessAlive(long nPid) {
    if (nPid <= 0)
        return false;
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(nPid));
    if (!hProcess)
        return GetLastError() == ERROR_ACCESS_DENIED; // it exists but is not ours to look at
    DWORD dwCode = 0;
    const bool bAlive = GetExitCodeProcess(hProcess, &dwCode) && dwCode == STILL_ACTIVE;
    CloseHandle(hProcess);
    return bAlive;
}
