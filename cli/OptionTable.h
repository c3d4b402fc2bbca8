// The options of zelkor-cli, registered on its parser (cli/OptionTable.cpp).
#pragma once

#include "cli/CliOptions.h"

#include <string>

namespace CLI {
class App;
}

// Every option, in the order --help lists them; each takes its value into o as it is met.
void AddOptions(CLI::App& app, CCliOptions& o);

// The options that batch takes as well: their help lines, and their values parsed (false with the
// usage error's text).
extern const char kVddHelp[];
extern const char kEraseOptionsHelp[];
extern const char kSpiStatusHelp[];
bool ParseVddOption(const std::string& str, int& nVddIndex, std::string& strError);
bool ParseEraseOptions(const std::string& str, int (&flags)[9], std::string& strError);
bool ParseSpiStatusOption(const std::string& str, int& bWpen, int& bBp1, int& bBp0, std::string& strError);
