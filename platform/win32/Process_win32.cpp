#include "platform/Process.h"

#include "platform/win32/Text.h"

#include <windows.h>

namespace {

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
        wstrCommand += QuoteCommandLineArgument(WideFromUtf8(strArg));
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
