// Whether a path can serve as the simulator's state file, asked before the simulator starts, so
// that a chip programmed in a run is not lost at its end for a file that cannot be written.
#pragma once

#include <string>

// true for a regular file that can be read and written, or a name that does not exist in a folder
// that does. false with the reason in strWhy.
bool CanUseStateFile(const std::string& strPath, std::string& strWhy);
