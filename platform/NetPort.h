// Programmers on other machines: a port name "net:HOST:PORT" (raw TCP, the bytes of the line and
// nothing else) or "rfc2217://HOST:PORT" (Telnet with the COM-PORT-OPTION) reaches a serial
// server such as ser2net. HOST is a name, an IPv4 address or an IPv6 address in brackets. The
// port connects out; nothing here listens.
#pragma once

#include "platform/SerialPort.h"

#include <memory>
#include <string>

struct CNetPortName {
    bool bTelnet = false; // rfc2217://
    std::string strHost;  // without the brackets of an IPv6 address
    std::string strPort;  // 1..65535, decimal
};

enum class ENetName {
    kNotNet,    // a device path or a port name
    kValid,     // name filled in
    kMalformed, // starts as a network port name, but its host or port is not usable
};
ENetName ParseNetPortName(const std::string& strName, CNetPortName& name);

// "HOST:PORT" as a user writes it, with brackets around an IPv6 address.
std::string NetAddressText(const std::string& strHost, const std::string& strPort);

// How long a connection may take to come up before the port counts as not reachable.
constexpr int kNetConnectTimeoutMs = 5000;

// The network port of this operating system (the device name is given to Open).
std::unique_ptr<CSerialPort> CreateNetSerialPort();
// The local serial device of this operating system, with the UUCP lock directory as for
// CreateSystemSerialPort.
std::unique_ptr<CSerialPort> CreateDeviceSerialPort(std::string strLockDir);
