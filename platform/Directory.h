// The process's current directory.
#pragma once

#include <string>

// false when the directory cannot be determined.
bool GetCurrentDirectoryPath(std::string& strDir);

// Joins a directory and a file name with the system's separator (an empty directory gives the name alone).
std::string JoinPath(const std::string& strDir, const std::string& strName);
