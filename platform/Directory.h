// The process's current directory and the folder of its program.
#pragma once

#include <string>

// false when the directory cannot be determined.
bool GetCurrentDirectoryPath(std::string& strDir);

// Joins a directory and a file name with the system's separator (an empty directory gives the name alone).
std::string JoinPath(const std::string& strDir, const std::string& strName);

// The folder that holds the running program's file; false when it cannot be determined.
bool GetProgramDirectory(std::string& strDir);
