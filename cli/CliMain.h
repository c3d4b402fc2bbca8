// zelkor-cli: the Zelkor host driven by arguments instead of clicks.
#pragma once

#include <string>
#include <vector>

// Runs the command line (without the program name) and returns the exit status: 0 the operation
// completed, 1 it failed or was cancelled, 2 a usage error.
int RunCli(const std::vector<std::string>& args);
