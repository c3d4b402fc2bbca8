/*
 * Turns the window program's arguments into a CGuiOptions and makes the HEX file name absolute.
 * ParseGuiCommandLine walks the list once and hands options that carry a value to TakeValue, which
 * may move the shared index past that value. The first error ends the walk, with its text in
 * strError and the fields read so far left filled in.
 */
#include "app/WindowCommandLine.h"

#include "app/ZelkorDlg.h"
#include "platform/Path.h"

#include <filesystem>
#include <system_error>

namespace {

// An option with a value, as "--name VALUE" or "--name=VALUE": true when args[i] is the option,
// with strError set when its value is missing or empty.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& strName,
               const char* pszWhat, std::string& strValue, std::string& strError) {
    // The reference stays on the option itself when i moves on to the value. A true result means
    // only that the option was recognised, so the caller must look at strError next, and strError
    // has to be empty on entry.
    const std::string& strArg = args[i];
    if (strArg == strName) {
        if (i + 1 == args.size()) {
            strError = "option '" + strName + "' needs " + pszWhat;
            return true;
        }
        // Stepping i keeps the caller's loop from reading the value as an argument of its own.
        // Whatever follows is taken, even text that starts with a dash.
        strValue = args[++i];
    } else if (strArg.rfind(strName + "=", 0) == 0) {
        // For "--lang=en" the name has 6 characters, so the value starts at position 7: "en".
        strValue = strArg.substr(strName.size() + 1);
    } else {
        return false;
    }
    if (strValue.empty())
        strError = "option '" + strName + "' needs " + pszWhat;
    return true;
}

} // namespace

bool ParseGuiCommandLine(const std::vector<std::string>& args, CGuiOptions& o, std::string& strError) {
    bool bOptionsEnd = false;
    bool bSimStateSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        // After "--" everything is a file name, even with a leading dash; a lone "-" and an empty
        // argument also land here.
        if (bOptionsEnd || strArg.empty() || strArg[0] != '-' || strArg == "-") {
            if (!o.strHexFile.empty()) {
                strError = "one HEX file only: '" + strArg + "' after '" + o.strHexFile + "'";
                return false;
            }
            if (strArg.empty()) {
                strError = "an empty HEX file name";
                return false;
            }
            if (CZelkorDlg::HasLineBreak(strArg)) {
                strError = "a HEX file name with a line break cannot be used";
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
        } else if (TakeValue(args, i, "--sim-state", "a file name", o.strSimState, strError)) {
            if (!strError.empty())
                return false;
            bSimStateSeen = true;
        } else if (TakeValue(args, i, "--record", "a file name", o.strRecord, strError)) {
            if (!strError.empty())
                return false;
        } else if (TakeValue(args, i, "--lang", "en or ru", o.strLang, strError)) {
            if (!strError.empty())
                return false;
            if (o.strLang != "en" && o.strLang != "ru") {
                strError = "--lang: '" + o.strLang + "' is not en or ru";
                return false;
            }
        } else {
            strError = "unknown option '" + strArg + "'";
            return false;
        }
    }
    // Help and version skip the check below, but a bad argument anywhere in the list has already
    // failed.
    if (o.bHelp || o.bVersion)
        return true;
    // Tested after the loop so that the two options may come in either order.
    if (bSimStateSeen && !o.bSimulate) {
        strError = "--sim-state needs --simulate";
        return false;
    }
    return true;
}

std::string GuiUsage() {
    // This list is separate from the parser's branches: a new option has to be added to both.
    return "usage: zelkor [options] [FILE.hex]\n"
           "\n"
           "The window of the Zelkor device programmer host; FILE.hex is put into the HEX file field.\n"
           "\n"
           "Options:\n"
           "      --simulate         COM1 is the built-in programmer simulator\n"
           "      --sim-state FILE   keep the simulated chip in FILE between runs (with --simulate)\n"
           "      --record FILE      record every byte on the line, with its time, into FILE\n"
           "      --lang LANG        language of the window: en or ru (default: the desktop's)\n"
           "  -h, --help             this help\n"
           "      --version          the version\n"
           "\n"
           "The chip and the HEX file of the last run are kept in Zelkor.ini in the current directory.\n";
}

std::string HexFileArgument(const std::string& strGiven) {
    if (strGiven.empty())
        return strGiven;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(PathFromUtf8(strGiven), ec);
    // When no absolute path can be formed, the name is returned as given. In /work, "./a.hex"
    // becomes "/work/a.hex"; the file need not exist.
    return ec ? strGiven : Utf8FromPath(path.lexically_normal());
}
