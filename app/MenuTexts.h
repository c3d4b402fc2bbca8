// The texts of the main window's right-click menu and of what its entries show, the same in
// every window front end: assign a device to COMn, the HEX file's configuration, About.
#pragma once

#include "chips/ConfigBits.h"
#include "platform/SerialDevices.h"

#include <string>

// The menu's entries (translated where the program's texts are).
extern const char* const kMenuAbout;
std::string AssignPortMenuText(int nPort);
std::string HexConfigMenuText();

// The title of the configuration table of the HEX file for the chip named.
std::string HexConfigTitle(const std::string& strChip);
// The box shown when the HEX file's configuration cannot be shown as a table (result other than
// kDecoded; "" for kDecoded). nChip is the chip index (kChipCount and above: none picked),
// strHexPath the HEX field's text.
std::string HexConfigResultText(EConfigDecode result, int nChip, const std::string& strHexPath);

// The device dialog: its title for COMn, the labels over the list and the path field.
std::string PortDeviceTitle(int nPort);
std::string PortDeviceListLabel();
std::string PortDevicePathLabel();
// One line of the device list: the path, what is behind it, and whether the user may open it.
std::string DescribeSerialDevice(const CSerialDeviceInfo& info);

// The description of a configuration word that the HEX file lacks.
std::string HexConfigMissingText();
