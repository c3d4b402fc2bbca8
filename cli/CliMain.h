// zelkor-cli: the Zelkor host driven by arguments instead of clicks.
#pragma once

#include "link/SerialLink.h"

#include <string>
#include <vector>

struct CCliOptions;

// Runs the command line (without the program name) and returns the exit status: 0 the operation
// completed, 1 it failed or was cancelled, 2 a usage error.
int RunCli(const std::vector<std::string>& args);
// A chip operation of a parsed command line; fnPort, when set, opens the port instead of the
// system (the replay of a record).
int RunChipOperation(const CCliOptions& o, const CSerialLink::PortFactory& fnPort);
