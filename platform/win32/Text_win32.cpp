/*
 * Converts between UTF-8 and UTF-16, measuring with one API call and filling with a second, and
 * quotes single arguments for a command line.
 */
#include "platform/win32/Text.h"

#include <windows.h>

std::wstring WideFromUtf8(const std::string& str) {
    if (str.empty())
        return std::wstring();
    const int nLen = static_cast<int>(str.size());
    int nWide = MultiByteToWideChar(CP_UTF8, 0, str.data(), nLen, nullptr, 0);
    std::wstring wstr(static_cast<size_t>(nWide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, str.data(), nLen, wstr.data(), nWide);
    return wstr;
}

std::string Utf8FromWide(const std::wstring& wstr) {
    if (wstr.empty())
        return std::string();
    const int nLen = static_cast<int>(wstr.size());
    int nBytes = WideCharToMultiByte(CP_UTF8, 0, wstr.data(), nLen, nullptr, 0, nullptr, nullptr);
    std::string str(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wstr.data(), nLen, str.data(), nBytes, nullptr, nullptr);
    return str;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring QuoteCommandLineArgument(const std::wstring& wstrArg) {
    // An empty argument is quoted too, as a bare one would vanish from the command line.
    if (!wstrArg.empty() && wstrArg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return wstrArg;
    std::wstring wstrOut = L"\"";
    size_t nBackslashes = 0;
    for (wchar_t ch : wstrArg) {
        if (ch == L'\\') {
            ++nBackslashes;
            continue;
        }
        // Backslashes are special only before a quote: there a run of one becomes three, before a
        // letter it stays one.
        if (ch == L'"')
            wstrOut.append(nBackslashes * 2 + 1, L'\\');
        else
            wstrOut.append(nBackslashes, L'\\');
        nBackslashes = 0;
        wstrOut += ch;
    }
    // Doubled because the closing quote follows, which an odd run would escape.
    wstrOut.append(nBackslashes * 2, L'\\');
    wstrOut += L'"';
    return wstrOut;
}
