// Small helpers that the files of the Windows window share.
#pragma once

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
