#include "platform/SerialDevices.h"

#include "platform/win32/Text.h"

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cwctype>
#include <map>

namespace {

// The number of a name COMn, 0 for any other name.
unsigned long ComNumber(const std::wstring& wstrName) {
    if (wstrName.size() < 4 || _wcsnicmp(wstrName.c_str(), L"COM", 3) != 0 ||
        !std::all_of(wstrName.begin() + 3, wstrName.end(), [](wchar_t ch) { return std::iswdigit(ch) != 0; }))
        return 0;
    return std::wcstoul(wstrName.c_str() + 3, nullptr, 10);
}

// A text property of a device; the first string of a list (REG_MULTI_SZ).
std::string DeviceProperty(HDEVINFO hSet, SP_DEVINFO_DATA& device, DWORD dwProperty) {
    DWORD dwType = 0, dwSize = 0;
    SetupDiGetDeviceRegistryPropertyW(hSet, &device, dwProperty, &dwType, nullptr, 0, &dwSize);
    if (dwSize == 0 || (dwType != REG_SZ && dwType != REG_MULTI_SZ))
        return std::string();
    std::wstring wstr(dwSize / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(hSet, &device, dwProperty, &dwType,
                                           reinterpret_cast<BYTE*>(wstr.data()), dwSize, nullptr))
        return std::string();
    wstr.resize(wcsnlen(wstr.c_str(), wstr.size()));
    return Utf8FromWide(wstr);
}

// The port name (COMn) a device of the Ports class has in its device key.
std::wstring DevicePortName(HDEVINFO hSet, SP_DEVINFO_DATA& device) {
    HKEY hKey = SetupDiOpenDevRegKey(hSet, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (hKey == INVALID_HANDLE_VALUE)
        return std::wstring();
    wchar_t szName[64] = {};
    DWORD dwType = 0, dwSize = sizeof szName - sizeof(wchar_t);
    const bool bOk = RegQueryValueExW(hKey, L"PortName", nullptr, &dwType, reinterpret_cast<BYTE*>(szName),
                                      &dwSize) == ERROR_SUCCESS &&
                     dwType == REG_SZ;
    RegCloseKey(hKey);
    return bOk ? std::wstring(szName) : std::wstring();
}

// The devices of the Ports class that have a COM name, by number.
void AddSetupApiPorts(std::map<unsigned long, CSerialDeviceInfo>& ports) {
    HDEVINFO hSet = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (hSet == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(hSet, i, &device); ++i) {
        const std::wstring wstrName = DevicePortName(hSet, device);
        const unsigned long nNumber = ComNumber(wstrName);
        if (nNumber == 0 || ports.count(nNumber))
            continue;
        CSerialDeviceInfo& info = ports[nNumber];
        info.strPath = Utf8FromWide(wstrName);
        info.strVendor = DeviceProperty(hSet, device, SPDRP_MFG);
        info.strModel = DeviceProperty(hSet, device, SPDRP_FRIENDLYNAME);
        if (info.strModel.empty())
            info.strModel = DeviceProperty(hSet, device, SPDRP_DEVICEDESC);
        info.strHardwareId = DeviceProperty(hSet, device, SPDRP_HARDWAREID);
    }
    SetupDiDestroyDeviceInfoList(hSet);
}

// The COM names among the system's DOS device names.
void AddDosDevicePorts(std::map<unsigned long, CSerialDeviceInfo>& ports) {
    std::vector<wchar_t> names(1 << 16);
    const DWORD nLength = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    for (const wchar_t* p = names.data(); nLength != 0 && *p && p < names.data() + nLength;
         p += wcslen(p) + 1) {
        const unsigned long nNumber = ComNumber(p);
        if (nNumber != 0 && !ports.count(nNumber))
            ports[nNumber].strPath = Utf8FromWide(p);
    }
}

// Whether the port opens for reading and writing now and takes line settings: false also while
// another program has it. Opened and closed at once, nothing is sent.
bool OpensNow(const std::string& strName) {
    HANDLE h = CreateFileW((L"\\\\.\\" + WideFromUtf8(strName)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const bool bSerial = GetCommState(h, &dcb) != FALSE;
    CloseHandle(h);
    return bSerial;
}

} // namespace

std::vector<CSerialDeviceInfo> ListSerialDevices(const std::string&) {
    std::map<unsigned long, CSerialDeviceInfo> ports;
    AddSetupApiPorts(ports);
    AddDosDevicePorts(ports);
    std::vector<CSerialDeviceInfo> devices;
    for (auto& [nNumber, info] : ports) {
        wchar_t szTarget[512] = {};
        if (QueryDosDeviceW(WideFromUtf8(info.strPath).c_str(), szTarget,
                            static_cast<DWORD>(std::size(szTarget))) != 0)
            info.strTarget = Utf8FromWide(szTarget);
        info.bAccessible = OpensNow(info.strPath);
        devices.push_back(info);
    }
    return devices;
}
