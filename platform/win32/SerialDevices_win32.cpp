#include "platform/SerialDevices.h"

#include "platform/win32/Text.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

// The COM ports the system knows, from its DOS device names (COM1, COM2, ...), in number order.
// Nothing is opened, so whether a port is free is not known here: each counts as accessible.
std::vector<CSerialDeviceInfo> ListSerialDevices(const std::string&) {
    std::vector<CSerialDeviceInfo> devices;
    std::vector<wchar_t> names(1 << 16);
    DWORD nLength = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    if (nLength == 0)
        return devices;
    std::vector<std::pair<unsigned long, std::wstring>> ports;
    for (const wchar_t* p = names.data(); *p && p < names.data() + nLength; p += wcslen(p) + 1) {
        const std::wstring strName = p;
        if (strName.size() < 4 || _wcsnicmp(strName.c_str(), L"COM", 3) != 0 ||
            !std::all_of(strName.begin() + 3, strName.end(),
                         [](wchar_t ch) { return std::iswdigit(ch) != 0; }))
            continue;
        ports.emplace_back(std::wcstoul(strName.c_str() + 3, nullptr, 10), strName);
    }
    std::sort(ports.begin(), ports.end());
    for (const auto& [nNumber, strName] : ports) {
        CSerialDeviceInfo info;
        info.strPath = Utf8FromWide(strName);
        wchar_t szTarget[512] = {};
        if (QueryDosDeviceW(strName.c_str(), szTarget, static_cast<DWORD>(std::size(szTarget))) != 0)
            info.strTarget = Utf8FromWide(szTarget);
        info.bAccessible = true;
        devices.push_back(info);
    }
    return devices;
}
