// The serial devices of this machine, for the user to choose from.
#pragma once

#include <string>
#include <vector>

struct CSerialDeviceInfo {
    std::string strPath;   // the path to open: /dev/serial/by-id/... when one exists, else /dev/ttyUSB0 ...
    std::string strTarget; // the device node behind a by-id link ("" when strPath is the node)
    std::string strVendor; // from sysfs where known, else ""
    std::string strModel;  // from sysfs where known, else ""
    std::string strHardwareId; // Windows: the device's first hardware id from SetupAPI, else ""
    bool bAccessible = false;  // the current user may open it for reading and writing
};

// The serial devices present, by-id links first, then ttyUSB*, ttyACM*, ttyS* with a real UART.
// A node that a by-id link points to is listed once, as that link. strRoot is prefixed to /dev
// and /sys (tests point it at a fake tree); the paths given are the system's, without it.
// Nothing is opened: the list comes from the directories and sysfs alone.
// On Windows: the COM ports of the Ports class of SetupAPI (vendor: the manufacturer, model: the
// friendly name, "USB Serial Port (COM5)"), then those the system knows only by their DOS device
// names, in number order; each one is opened for a moment to tell whether it is free, and strRoot
// is not used.
std::vector<CSerialDeviceInfo> ListSerialDevices(const std::string& strRoot = "");
