#include "platform/SettingsText.h"

#include "platform/win32/Text.h"

#include <windows.h>

namespace {

// The code page of the settings files that existing installations write.
constexpr UINT kSettingsCodePage = 1251;

bool IsAscii(const std::string& str) {
    for (char ch : str)
        if (static_cast<unsigned char>(ch) > 0x7F)
            return false;
    return true;
}

bool IsValidUtf8(const std::string& str) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, str.data(), static_cast<int>(str.size()),
                               nullptr, 0) > 0;
}

} // namespace

std::string Utf8FromSettingsText(const std::string& strStored) {
    if (IsAscii(strStored) || IsValidUtf8(strStored))
        return strStored;
    const int nLen = static_cast<int>(strStored.size());
    const int nWide = MultiByteToWideChar(kSettingsCodePage, 0, strStored.data(), nLen, nullptr, 0);
    std::wstring wstr(static_cast<size_t>(nWide), L'\0');
    MultiByteToWideChar(kSettingsCodePage, 0, strStored.data(), nLen, wstr.data(), nWide);
    return Utf8FromWide(wstr);
}

std::string SettingsTextFromUtf8(const std::string& strValue) {
    if (IsAscii(strValue))
        return strValue;
    const std::wstring wstr = WideFromUtf8(strValue);
    const int nWide = static_cast<int>(wstr.size());
    BOOL bLacking = FALSE;
    const int nBytes = WideCharToMultiByte(kSettingsCodePage, WC_NO_BEST_FIT_CHARS, wstr.data(), nWide,
                                           nullptr, 0, nullptr, &bLacking);
    if (nBytes <= 0 || bLacking)
        return strValue;
    std::string strStored(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(kSettingsCodePage, WC_NO_BEST_FIT_CHARS, wstr.data(), nWide, strStored.data(), nBytes,
                        nullptr, &bLacking);
    // A code-page form that happens to be valid UTF-8 (such as "Сё", D1 B8) would read back as
    // other letters: such a value is kept in UTF-8.
    return bLacking || IsValidUtf8(strStored) ? strValue : strStored;
}
