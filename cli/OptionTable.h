// The options of zelkor-cli, registered on its parser (cli/OptionTable.cpp).
#pragma once

#include "cli/Options.h"

namespace CLI {
class App;
}

// Every option, in the order --help lists them; each takes its value into o as it is met.
void AddOptions(CLI::App& app, CCliOptions& o);
