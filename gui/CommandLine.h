// The window program's command line, read before the toolkit starts, so that --help and --version
// work without a display.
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
