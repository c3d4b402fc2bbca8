// zelkor-cli batch: the same operation on several programmers at once, unit after unit, with
// serial numbers and an audit log.
#pragma once

#include <string>
#include <vector>

// Runs "zelkor-cli batch ARGS..." (args without "batch") and returns the exit status: 0 every
// unit passed, 1 a unit failed, 2 a usage error, 128 + the signal when a signal ended it.
int RunBatch(const std::vector<std::string>& args);
