// zelkor-cli batch: the same operation on several programmers at once, unit after unit, with
// serial numbers and an audit log.
#pragma once

#include "cli/CliOptions.h"

#include <string>
#include <vector>

// Runs batch as zelkor-cli's command line asks for it and returns the exit status: 0 every unit
// passed, 1 a unit failed, 2 a usage error, 3 no port opened, 128 + the signal when a signal
// ended it.
int RunBatch(const CCliOptions& options);
// The same for "zelkor-cli batch ARGS..." (args without "batch").
int RunBatch(const std::vector<std::string>& args);
