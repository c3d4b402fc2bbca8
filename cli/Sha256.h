// SHA-256 of a byte string, for naming the exact HEX file a unit was programmed from.
#pragma once

#include <string>

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& strData);
