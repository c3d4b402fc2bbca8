// Runs the built zelkor-cli in a directory, with standard input from /dev/null (no terminal), and
// collects its exit status and output. The program sees no desktop language (LANG=C.UTF-8, no
// LANGUAGE, LC_ALL or LC_MESSAGES) unless languageEnv sets some of those, as "NAME=value". With a
// time limit, a program still running after that many seconds is killed (nExit -1).
#pragma once

#include <string>
#include <vector>

struct CCliResult {
    int nExit = -1; // exit status, or -1 when the program did not end normally
    std::string strOut;
    std::string strErr;
};

CCliResult RunZelkorCli(const std::vector<std::string>& args, const std::string& strDir,
                        const std::vector<std::string>& languageEnv = {}, unsigned nTimeLimitSeconds = 0);

// The same for another program of the build (its path).
CCliResult RunProgram(const std::string& strProgram, const std::vector<std::string>& args,
                      const std::string& strDir, const std::vector<std::string>& languageEnv = {},
                      unsigned nTimeLimitSeconds = 0);

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& strText);
