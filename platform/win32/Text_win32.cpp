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
