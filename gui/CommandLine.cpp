/*
 * Turns the argument list into CGuiOptions in one pass from left to right. The first usage error
 * stops the pass; the rule that joins two options is checked after it. A false result leaves in o
 * whatever was read before the error, so only strError counts then.
 */
#include "gui/CommandLine.h"

bool ParseGuiCommandLine(const std::vector<std::string>& args, CGuiOptions& o, std::string& strError) {
    bool bOptionsEnd = false;
    bool bSimStateSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        // A lone "-" is a file name, and after "--" so is everything else, "-x.hex" included.
        if (bOptionsEnd || strArg.empty() || strArg[0] != '-' || strArg == "-") {
            // A nonempty strHexFile means that a name was already given. That is why an empty name
            // is refused below: once stored, it would let a second file through.
            if (!o.strHexFile.empty()) {
                strError = "one HEX file only: '" + strArg + "' after '" + o.strHexFile + "'";
                return false;
            }
            if (strArg.empty()) {
                strError = "an empty HEX file name";
                return false;
            }
            o.strHexFile = strArg;
        } else if (strArg == "--") {
            bOptionsEnd = true;
        } else if (strArg == "-h" || strArg == "--help") {
            o.bHelp = true;
        } else if (strArg == "--version") {
            o.bVersion = true;
        } else if (strArg == "--simulate") {
            o.bSimulate = true;
        } else if (strArg == "--sim-state" || strArg.rfind("--sim-state=", 0) == 0) {
            if (strArg == "--sim-state") {
                if (i + 1 == args.size()) {
                    strError = "option '--sim-state' needs a file name";
                    return false;
                }
                // The next argument is taken whatever it looks like, and ++i keeps the loop from
                // reading it again.
                o.strSimState = args[++i];
            } else {
                // 12 is the length of "--sim-state=": "--sim-state=a.bin" gives "a.bin", and
                // "--sim-state=" alone gives an empty name, refused below.
                o.strSimState = strArg.substr(12);
            }
            if (o.strSimState.empty()) {
                strError = "option '--sim-state' needs a file name";
                return false;
            }
            bSimStateSeen = true;
        } else {
            strError = "unknown option '" + strArg + "'";
            return false;
        }
    }
    // Help and version skip the check below but not the errors of the loop: "--help --bad" still
    // fails.
    if (o.bHelp || o.bVersion)
        return true;
    // Checked after the loop so that the two options may come in either order.
    if (bSimStateSeen && !o.bSimulate) {
        strError = "--sim-state needs --simulate";
        return false;
    }
    return true;
}

std::string GuiUsage() {
    return "usage: zelkor [options] [FILE.hex]\n"
           "\n"
           "The window of the Zelkor device programmer host; FILE.hex is put into the HEX file field.\n"
           "\n"
           "Options:\n"
           "      --simulate         COM1 is the built-in programmer simulator\n"
           "      --sim-state FILE   keep the simulated chip in FILE between runs (with --simulate)\n"
           "  -h, --help             this help\n"
           "      --version          the version\n"
           "\n"
           "The chip and the HEX file of the last run are kept in Zelkor.ini in the current directory.\n";
}
