// zelkor-cli replay: a session recorded with --record played back to the engine.
#pragma once

#include <string>
#include <vector>

// The arguments after "replay"; 0 when the host sent the bytes of the record, 1 at the first
// difference (named on standard error), 2 a usage error.
int RunReplay(const std::vector<std::string>& args);
