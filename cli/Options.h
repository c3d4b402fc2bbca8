// Command line of zelkor-cli.
#pragma once

#include "cli/CliOptions.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

// One command: adding a command is a row of this table (CliCommands) and its case in RunCli; the
// chip operations come from the engine's table of operations.
struct CCliCommandDef {
    const char* pszName;
    ECliCommand command;
    const char* pszHelp; // its lines in --help; a line break starts a continuation line
    bool bNeedsPort;
    // Everything after the name goes unparsed into CCliOptions::ownArgs, options of the front end
    // included, for a parser of the command's own.
    bool bOwnArguments;
    // Registers the command's own options and positional arguments; null when it has none.
    void (*pfnAddArguments)(CLI::App& command, CCliOptions& options);
    const COperation* pOperation = nullptr; // the chip operation it runs, for kOperation
};

// The commands of zelkor-cli, in the order --help lists them.
const std::vector<CCliCommandDef>& CliCommands();

// Parses argv. false with a one-line message (no program name, no newline) on a usage error.
// Options go before or after the command; short options bundle (-qv), "--opt=value" and "-pVALUE"
// are taken, a long option may be shortened to any unambiguous prefix, and "--" ends the options.
bool ParseCliOptions(const std::vector<std::string>& args, CCliOptions& options, std::string& strError);
bool ParseCliOptions(const std::vector<std::string>& args, const std::vector<CCliCommandDef>& commands,
                     CCliOptions& options, std::string& strError);

// The checks of the options that depend on each other and on the command, once the line is parsed;
// -o FILE.hex without --format asks for the HEX image.
bool CheckCombinations(const CCliCommandDef& command, CCliOptions& options, std::string& strError);

// Text of --help.
std::string CliUsage();
