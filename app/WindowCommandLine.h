// The command line of the window programs (zelkor with wxWidgets, zelkor.exe on Windows), read
// before any window opens, so that --help and --version work without a display.
#pragma once

#include <string>
#include <vector>

struct CGuiOptions {
    bool bHelp = false;
    bool bVersion = false;
    bool bSimulate = false;
    std::string strSimState; // --sim-state FILE
    std::string strHexFile;  // the HEX file to start with, as given
    std::string strLang;     // --lang en|ru; empty: the desktop's
    std::string strRecord;   // --record FILE: every byte on the line, as zelkor-cli --record writes
};

// Reads the arguments after the program name. False with strError (naming the argument) on a
// usage error.
bool ParseGuiCommandLine(const std::vector<std::string>& args, CGuiOptions& o, std::string& strError);

// The text of --help.
std::string GuiUsage();

// The path that `zelkor FILE` puts into the HEX file field: FILE made absolute, since the settings
// keep it for later runs, which may start in another directory.
std::string HexFileArgument(const std::string& strGiven);
