// Small helpers that the files of the Windows window share.
#pragma once

#include "app/Translate.h"
#include "platform/win32/Text.h"

#include <windows.h>

#include <string>

inline HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

inline std::wstring WindowText(HWND hWnd) {
    std::wstring wstr(static_cast<size_t>(GetWindowTextLengthW(hWnd)) + 1, L'\0');
    wstr.resize(static_cast<size_t>(GetWindowTextW(hWnd, wstr.data(), static_cast<int>(wstr.size()))));
    return wstr;
}

// The template's Russian labels in the language of the texts (the layout's labels are in the
// catalogue); the combo boxes' items and the edits keep theirs.
inline void TranslateChildTexts(HWND hDialog) {
    for (HWND h = GetWindow(hDialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        wchar_t szClass[16] = {};
        GetClassNameW(h, szClass, 16);
        if (lstrcmpiW(szClass, L"Button") != 0 && lstrcmpiW(szClass, L"Static") != 0)
            continue;
        const std::string strText = Utf8FromWide(WindowText(h));
        if (strText.empty())
            continue;
        const std::string strTranslated = Tr(strText.c_str());
        if (strTranslated != strText)
            SetWindowTextW(h, WideFromUtf8(strTranslated).c_str());
    }
}
