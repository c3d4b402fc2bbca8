// Why a file cannot be read or made, in the system's words, for the lines that name a failure.
#pragma once

#include <string>

// Why strPath cannot be read, in the system's words; empty when it can.
std::string WhyNotReadable(const std::string& strPath);
// Why no file can be made in the folder of strPath, in the system's words (a probe beside it is
// made and removed at once); empty when one can.
std::string WhyNotWritable(const std::string& strPath);
// The number of this process, for the names of temporaries that must not clash with another run's.
int ProcessNumber();
