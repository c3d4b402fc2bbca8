/*
 * Splits a network port name into a Telnet flag, host and port, and joins host and port back into
 * text. ParseNetPortName picks the scheme by prefix, cuts the rest at a colon and passes each
 * piece through a character or range check, so kValid means both pieces passed.
 */
#include "platform/NetPort.h"

#include <cctype>

namespace {

// Only str is lowered, so pszPrefix must be in lower case; nLength is set only on a match.
bool StartsWithNoCase(const std::string& str, const char* pszPrefix, size_t& nLength) {
    size_t i = 0;
    for (; pszPrefix[i]; ++i)
        if (i >= str.size() || std::tolower(static_cast<unsigned char>(str[i])) != pszPrefix[i])
            return false;
    nLength = i;
    return true;
}

bool IsPortNumber(const std::string& str) {
    // Five digits at most keep n below 100000, so the sum cannot overflow; "00080" passes as 80,
    // and the caller keeps its zeros.
    if (str.empty() || str.size() > 5)
        return false;
    unsigned long n = 0;
    for (char ch : str) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
        n = n * 10 + static_cast<unsigned long>(ch - '0');
    }
    return n >= 1 && n <= 65535;
}

// A host name or address: letters, digits and the few signs that names and addresses use, so
// that no text of the settings reaches the resolver as anything but a name.
bool IsHostText(const std::string& str, bool bBracketed) {
    if (str.empty() || str.size() > 253)
        return false;
    for (char ch : str) {
        const bool bOk = std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '.' ||
                         ch == '_' || (bBracketed && (ch == ':' || ch == '%'));
        if (!bOk)
            return false;
    }
    return str[0] != '-';
}

} // namespace

ENetName ParseNetPortName(const std::string& strName, CNetPortName& name) {
    size_t nPrefix = 0;
    // Clears what an earlier call left; after kMalformed the fields may be partly filled.
    name = CNetPortName();
    if (StartsWithNoCase(strName, "rfc2217://", nPrefix))
        name.bTelnet = true;
    else if (!StartsWithNoCase(strName, "net:", nPrefix))
        return ENetName::kNotNet;
    const std::string strRest = strName.substr(nPrefix);
    size_t nColon;
    if (!strRest.empty() && strRest[0] == '[') {
        const size_t nClose = strRest.find(']');
        // For "[::1]:2217" nClose is 4, the host "::1" and nColon 5.
        if (nClose == std::string::npos || nClose + 1 >= strRest.size() || strRest[nClose + 1] != ':')
            return ENetName::kMalformed;
        name.strHost = strRest.substr(1, nClose - 1);
        nColon = nClose + 1;
        if (!IsHostText(name.strHost, true))
            return ENetName::kMalformed;
    } else {
        // The first colon splits, so an unbracketed "fe80::1:2217" leaves ":1:2217" as port and is
        // malformed.
        nColon = strRest.find(':');
        if (nColon == std::string::npos)
            return ENetName::kMalformed;
        name.strHost = strRest.substr(0, nColon);
        if (!IsHostText(name.strHost, false))
            return ENetName::kMalformed;
    }
    name.strPort = strRest.substr(nColon + 1);
    if (!IsPortNumber(name.strPort))
        return ENetName::kMalformed;
    return ENetName::kValid;
}

std::string NetAddressText(const std::string& strHost, const std::string& strPort) {
    // Puts back the brackets that parsing removed, so that the address's colons stay apart from
    // the port's.
    if (strHost.find(':') != std::string::npos)
        return "[" + strHost + "]:" + strPort;
    return strHost + ":" + strPort;
}
