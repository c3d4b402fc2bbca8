// zelkor-cli decode, and the configuration file that read --decode writes.
#pragma once

#include "cli/Options.h"
#include "hex/HexRecord.h"

#include <string>

// decode: the configuration words of the HEX file for the chip as a table on standard output.
// 0 decoded, 1 the file holds none of the chip's configuration words (or cannot be read), 2 the
// chip has no table.
int RunDecode(const CCliOptions& options);

// The configuration words among the bytes read, decoded as a table.
std::string ReadConfigText(int nChipIndex, const CHexBytes& bytes);

// read --decode: the configuration words among the bytes read, decoded into a file beside the
// report, named after it (Read.txt: Read-config.txt, x.hex: x-config.txt). The path written in strWritten;
// false (and a line on standard error) when the file cannot be written.
bool WriteReadConfig(int nChipIndex, const CHexBytes& bytes, const std::string& strReportPath,
                     std::string& strWritten);
