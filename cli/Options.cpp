#include "cli/Options.h"

#include "app/ZelkorDlg.h"
#include "cli/BatchOptions.h"
#include "cli/ChipMatch.h"
#include "cli/OptionTable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

void AddChipsArguments(CLI::App& command, CCliOptions& o) {
    // A name without dashes makes a positional argument in CLI11. CliUsage finds it in the
    // subcommand and prints it in brackets after the command.
    command.add_option("PATTERN", o.strPattern, "names containing it; all when not given");
}

// The front end's parser: the options, then one subcommand per command.
void BuildParser(CLI::App& app, const std::vector<CCliCommandDef>& commands, CCliOptions& o) {
    // These settings have to come before the options and subcommands are added, because CLI11
    // copies them into each one as it is created.
    app.set_help_flag(); // our own -h, so that --help answers after the whole line was checked
    app.allow_extras();  // collected and reported in our words
    app.fallthrough();   // options before and after the command alike
    // Makes a repeated option acceptable; by default CLI11 reports a second value for a
    // single-value option as an error.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddOptions(app, o);
    for (const CCliCommandDef& def : commands) {
        CLI::App* pCommand = app.add_subcommand(def.pszName, def.pszHelp);
        if (def.pfnAddArguments)
            def.pfnAddArguments(*pCommand, o);
    }
}

// Every option of the parser and of the commands named on the line: an option of another command
// neither makes a prefix ambiguous nor is taken.
std::vector<const CLI::Option*> AllOptions(const CLI::App& app, const std::vector<std::string>& args) {
    std::vector<const CLI::Option*> options = app.get_options();
    const auto named = [&args](const CLI::App* pCommand) {
        return std::find(args.begin(), args.end(), pCommand->get_name()) != args.end();
    };
    for (const CLI::App* pCommand : app.get_subcommands(named)) {
        const std::vector<const CLI::Option*> own = pCommand->get_options();
        options.insert(options.end(), own.begin(), own.end());
    }
    return options;
}

const CLI::App* FindCommand(const CLI::App& app, const char* pszName) {
    const std::vector<const CLI::App*> found =
        app.get_subcommands([pszName](const CLI::App* pCommand) { return pCommand->get_name() == pszName; });
    return found.empty() ? nullptr : found.front();
}

// Flags expect no items, so their maximum is 0.
bool TakesValue(const CLI::Option* pOption) {
    return pOption->get_items_expected_max() > 0;
}

// Whether the option at args[i] has a value after it; if not, the error names it as spelled.
bool NeedsValue(const std::vector<std::string>& args, size_t i, const std::string& strSpelled,
                std::string& strError) {
    if (i + 1 < args.size())
        return true;
    strError = "option '" + strSpelled + "' needs a value";
    return false;
}

// The long option named strName, else the one whose name starts with it; strFull is its name.
// When several start with it, none is returned and candidates lists them.
const CLI::Option* FindLongOption(const std::vector<const CLI::Option*>& options, const std::string& strName,
                                  std::string& strFull, std::vector<std::string>& candidates) {
    const CLI::Option* pFound = nullptr;
    for (const CLI::Option* pOption : options)
        for (const std::string& strLong : pOption->get_lnames())
            if (strLong == strName) {
                pFound = pOption;
                strFull = strLong;
            }
    for (const CLI::Option* pOption : options)
        for (const std::string& strLong : pOption->get_lnames())
            if (!pFound && !strName.empty() && strLong.rfind(strName, 0) == 0)
                candidates.push_back("--" + strLong);
    if (candidates.size() == 1)
        for (const CLI::Option* pOption : options)
            if (pOption->check_lname(candidates.front().substr(2))) {
                pFound = pOption;
                strFull = candidates.front().substr(2);
            }
    return candidates.size() > 1 ? nullptr : pFound;
}

// The long option at args[i], written out in full, its value (given with '=' or next) kept apart
// after it; i ends on the last argument it took. false with strError when it cannot be taken.
bool SpellLongOption(std::vector<std::string>& args, size_t& i,
                     const std::vector<const CLI::Option*>& options, std::string& strError) {
    const std::string strArg = args[i];
    const size_t nEq = strArg.find('=');
    const std::string strName = strArg.substr(2, nEq == std::string::npos ? std::string::npos : nEq - 2);
    std::string strFull;
    std::vector<std::string> candidates;
    const CLI::Option* pFound = FindLongOption(options, strName, strFull, candidates);
    const std::string strSpelled = "--" + strName;
    if (candidates.size() > 1) {
        strError = "option '" + strSpelled + "' is ambiguous:";
        for (const std::string& strCandidate : candidates)
            strError += " " + strCandidate;
        return false;
    }
    if (!pFound)
        return true; // unknown: reported with the other arguments nobody took
    if (!TakesValue(pFound) && nEq != std::string::npos) {
        strError = "option '--" + strFull + "' takes no value";
        return false;
    }
    args[i] = "--" + strFull;
    if (!TakesValue(pFound))
        return true;
    if (nEq != std::string::npos) {
        // Given apart, so that an empty value ("--hex=") is a value, not a wish for the next
        // argument.
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, strArg.substr(nEq + 1));
    } else if (!NeedsValue(args, i, strSpelled, strError)) {
        return false;
    }
    ++i; // the value, whatever it looks like
    return true;
}

// A bundle of short options at args[i]: flags, and at most one option with a value that takes the
// rest of the argument or the next one (i then ends on it).
bool SpellShortBundle(const std::vector<std::string>& args, size_t& i,
                      const std::vector<const CLI::Option*>& options, std::string& strError) {
    const std::string& strArg = args[i];
    for (size_t nAt = 1; nAt < strArg.size(); ++nAt) {
        const std::string strShort(1, strArg[nAt]);
        auto it = std::find_if(options.begin(), options.end(),
                               [&](const CLI::Option* pOption) { return pOption->check_sname(strShort); });
        if (it == options.end())
            return true; // unknown: reported later
        if (!TakesValue(*it))
            continue;
        if (nAt + 1 == strArg.size()) {
            if (!NeedsValue(args, i, "-" + strShort, strError))
                return false;
            ++i;
        }
        return true;
    }
    return true;
}

// Checks the spelling of the options before CLI11 takes them, and writes each long option that is
// given by an unambiguous prefix out in full. Refused here, with the name as the user typed it: an
// ambiguous prefix, a value given to a flag, an option that needs a value at the end of the line.
// nMark: where "--" ended the options; nOwn: where the arguments of a command with its own parser
// begin (args.size() when there is none).
bool SpellOptionsOut(std::vector<std::string>& args, const CLI::App& app,
                     const std::vector<CCliCommandDef>& commands, size_t& nMark, size_t& nOwn,
                     std::string& strError) {
    const std::vector<const CLI::Option*> options = AllOptions(app, args);
    auto isCommand = [&](const std::string& str) {
        return std::any_of(commands.begin(), commands.end(),
                           [&](const CCliCommandDef& def) { return str == def.pszName; });
    };
    auto hasOwnParser = [&](const std::string& str) {
        return std::any_of(commands.begin(), commands.end(), [&](const CCliCommandDef& def) {
            return str == def.pszName && def.bOwnArguments;
        });
    };
    bool bCommandSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string strArg = args[i];
        if (strArg == "--") {
            // The first argument after it is the command when none came before: put the command
            // first, so that what follows it is its own.
            if (!bCommandSeen && i + 1 < args.size() && isCommand(args[i + 1])) {
                std::swap(args[i], args[i + 1]);
                if (hasOwnParser(args[i])) {
                    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                    nMark = nOwn = i + 1;
                    return true;
                }
                ++i;
            }
            nMark = i;
            nOwn = args.size();
            return true;
        }
        if (strArg.rfind("--", 0) == 0) {
            if (!SpellLongOption(args, i, options, strError))
                return false;
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            if (!SpellShortBundle(args, i, options, strError))
                return false;
        } else if (!bCommandSeen && isCommand(strArg)) {
            bCommandSeen = true;
            if (hasOwnParser(strArg)) {
                nMark = args.size();
                nOwn = i + 1;
                return true;
            }
        }
    }
    nMark = nOwn = args.size();
    return true;
}

// FILE.hex and FILE.ihx, in any case.
bool HasHexExtension(const std::string& strPath) {
    const size_t nDot = strPath.find_last_of('.');
    if (nDot == std::string::npos || strPath.find_first_of("/\\", nDot) != std::string::npos)
        return false;
    std::string strExt = strPath.substr(nDot + 1);
    std::transform(strExt.begin(), strExt.end(), strExt.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return strExt == "hex" || strExt == "ihx";
}

// A parse that CLI11 refused: its message, and the command met so far for the words of the usage
// error. false.
bool Refused(const CLI::App& app, const CLI::ParseError& error, CCliOptions& o, std::string& strError) {
    strError = error.what();
    for (const CLI::App* pSub : app.get_subcommands())
        o.strCommand = pSub->get_name();
    return false;
}

} // namespace

const std::vector<CCliCommandDef>& CliCommands() {
    static const std::vector<CCliCommandDef> commands = [] {
        std::vector<CCliCommandDef> rows = {
            {"chips", ECliCommand::kChips,
             "list the catalogue (names containing PATTERN): index, name, family,\n"
             "program cells, data bytes (tab-separated, after a header line)",
             false, false, &AddChipsArguments},
            {"ports", ECliCommand::kPorts,
             "list the serial devices: path, the device behind a by-id link, vendor,\n"
             "model, and whether you may open it",
             false, false, nullptr},
            {"check", ECliCommand::kCheck,
             "check the HEX file for the chip and list its records; opens no port", false, false, nullptr},
            {"decode", ECliCommand::kDecode,
             "the configuration words of the HEX file for the chip, by name; opens no port", false, false,
             nullptr},
            {"batch", ECliCommand::kBatch,
             "run one job on several programmers at once, with serial numbers and\n"
             "an audit log (zelkor-cli batch --help)",
             false, false, &AddBatchArguments},
            {"replay", ECliCommand::kReplay,
             "play the programmer's side of a session recorded with --record to the\n"
             "engine and check that it sends the same bytes (zelkor-cli replay --help)",
             false, true, nullptr},
        };
        // The chip operations after check, in the engine's order.
        std::vector<CCliCommandDef> operations;
        for (const COperation& row : Operations())
            operations.push_back(
                {row.pszName, ECliCommand::kOperation, row.pszHelp, true, false, nullptr, &row});
        rows.insert(rows.begin() + 3, operations.begin(), operations.end());
        return rows;
    }();
    return commands;
}

bool ParseCliOptions(const std::vector<std::string>& args, CCliOptions& o, std::string& strError) {
    return ParseCliOptions(args, CliCommands(), o, strError);
}

bool ParseCliOptions(const std::vector<std::string>& argsGiven, const std::vector<CCliCommandDef>& commands,
                     CCliOptions& o, std::string& strError) {
    CLI::App app("", "zelkor-cli");
    BuildParser(app, commands, o);
    std::vector<std::string> args = argsGiven;
    size_t nMark, nOwn;
    if (!SpellOptionsOut(args, app, commands, nMark, nOwn, strError))
        return false;
    o.ownArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(nOwn), args.end());
    args.resize(nOwn);
    const std::vector<std::string> argsSpelled = args;
    std::reverse(args.begin(), args.end()); // CLI11 takes its arguments from the back
    try {
        app.parse(args);
    } catch (const CLI::RequiredError& e) {
        // --help answers whatever is missing.
        if (!o.bHelp)
            return Refused(app, e, o, strError);
    } catch (const CLI::ParseError& e) {
        return Refused(app, e, o, strError);
    }

    const CCliCommandDef* pCommand = nullptr;
    std::vector<std::string> extras = app.remaining();
    for (const CLI::App* pSub : app.get_subcommands()) {
        const auto itDef = std::find_if(commands.begin(), commands.end(), [&](const CCliCommandDef& def) {
            return pSub->get_name() == def.pszName;
        });
        if (pCommand) {
            strError =
                "one command only: '" + std::string(pCommand->pszName) + "' and '" + pSub->get_name() + "'";
            return false;
        }
        pCommand = &*itDef;
        const std::vector<std::string> rest = pSub->remaining();
        extras.insert(extras.end(), rest.begin(), rest.end());
    }
    // The mark that ended the options is no argument of its own; what follows it is no option.
    const auto itMark = std::find(extras.begin(), extras.end(), "--");
    if (itMark != extras.end())
        extras.erase(itMark);
    if (pCommand) {
        o.command = pCommand->command;
        o.pOperation = pCommand->pOperation;
        o.strCommand = pCommand->pszName;
    }
    if (!extras.empty()) {
        const std::string& strExtra = extras.front();
        const bool bAfterMark =
            std::find(argsSpelled.begin(), argsSpelled.end(), strExtra) - argsSpelled.begin() >
            static_cast<std::ptrdiff_t>(nMark);
        if (strExtra.size() > 1 && strExtra[0] == '-' && !bAfterMark) {
            strError = "unknown option '" + strExtra.substr(0, strExtra.find('=')) + "'";
        } else if (!pCommand) {
            strError = "unknown command '" + strExtra + "'";
        } else {
            const bool bCommand =
                std::any_of(commands.begin(), commands.end(),
                            [&](const CCliCommandDef& def) { return strExtra == def.pszName; });
            strError = bCommand ? "one command only: '" + o.strCommand + "' and '" + strExtra + "'"
                                : o.strCommand + ": unexpected argument '" + strExtra + "'";
        }
        return false;
    }

    if (o.bHelp || o.bVersion)
        return true;
    if (!pCommand) {
        strError = "no command given (one of";
        for (const CCliCommandDef& def : commands)
            strError += std::string(&def == &commands.front() ? " " : ", ") + def.pszName;
        strError += ")";
        return false;
    }
    return CheckCombinations(*pCommand, o, strError);
}

bool CheckCombinations(const CCliCommandDef& command, CCliOptions& o, std::string& strError) {
    const CCliCommandDef* pCommand = &command;
    if ((o.bHexFormat || o.bSkipBlank || !o.strOutPath.empty()) && !o.IsOperation(EOperation::kRead)) {
        strError = "options --output, --format and --skip-blank go with read only";
        return false;
    }
    if (o.bDecode && !o.IsOperation(EOperation::kRead)) {
        strError = "option --decode goes with read only";
        return false;
    }
    o.bOutStdout = o.strOutPath == "-";
    if (!o.bFormatGiven && !o.bOutStdout && HasHexExtension(o.strOutPath))
        o.bHexFormat = true;
    if (o.bOutStdout && o.bOpenReport) {
        strError = "option --open needs a report file, not -o -";
        return false;
    }
    if (o.command == ECliCommand::kDecode && (o.nChip < 0 || o.strHexPath.empty())) {
        strError = "decode needs a chip and a HEX file (--chip CHIP --hex FILE)";
        return false;
    }
    if (o.bNoSettings && (!o.strSettingsPath.empty() || o.bSaveSettings)) {
        strError = std::string("options ") + (o.bSaveSettings ? "--save-settings" : "--settings") +
                   " and --no-settings exclude each other";
        return false;
    }
    if (o.bSkipBlank && !o.bHexFormat) {
        strError = "option --skip-blank needs --format hex";
        return false;
    }
    if (o.command == ECliCommand::kCheck && (o.nChip < 0 || o.strHexPath.empty())) {
        strError = "check needs a chip and a HEX file (--chip CHIP --hex FILE)";
        return false;
    }
    if (pCommand->bNeedsPort && o.strPort.empty()) {
        strError = o.strCommand + " needs a port (--port COM1..COM4, a device path, or sim)";
        return false;
    }
    if (o.bSimOptionSeen && !o.IsSim() && o.command != ECliCommand::kBatch) {
        strError = "the --sim-... options need --port sim";
        return false;
    }
    return true;
}

std::string CliUsage() {
    CCliOptions o;
    CLI::App app("", "zelkor-cli");
    BuildParser(app, CliCommands(), o);
    constexpr size_t kCommandColumn = 14, kOptionColumn = 25;
    // A help text after its name column; its further lines are indented as far.
    auto column = [](std::string strName, size_t nColumn, const std::string& strHelp) {
        strName = "  " + strName;
        strName +=
            strName.size() + 2 <= nColumn ? std::string(nColumn - strName.size(), ' ') : std::string("  ");
        std::string strText;
        std::istringstream lines(strHelp);
        std::string strLine;
        while (std::getline(lines, strLine))
            strText += (strText.empty() ? strName : std::string(nColumn, ' ')) + strLine + "\n";
        return strText;
    };
    std::string strText = "usage: zelkor-cli [options] COMMAND\n\nCommands:\n";
    for (const CCliCommandDef& def : CliCommands()) {
        std::string strName = def.pszName;
        if (const CLI::App* pSub = FindCommand(app, def.pszName))
            for (const CLI::Option* pPositional : pSub->get_options())
                if (pPositional->get_positional())
                    strName += pPositional->get_required() ? " " + pPositional->get_name()
                                                           : " [" + pPositional->get_name() + "]";
        strText += column(strName, kCommandColumn, def.pszHelp);
    }
    strText += "\nOptions:\n";
    for (const CLI::Option* pOption : app.get_options()) {
        std::string strName;
        for (const std::string& strShort : pOption->get_snames())
            strName += "-" + strShort + ", ";
        if (strName.empty())
            strName = "    ";
        for (const std::string& strLong : pOption->get_lnames())
            strName += "--" + strLong;
        if (TakesValue(pOption))
            strName += " " + pOption->get_type_name();
        strText += column(strName, kOptionColumn, pOption->get_description());
    }
    return strText +
           "\n"
           "Short options bundle (-qv), a value may follow its option as --opt=VALUE or -pVALUE, a long\n"
           "option may be shortened to any unambiguous prefix (--set for --settings), and -- ends the\n"
           "options.\n"
           "\n"
           "Status texts and boxes go to standard output; a box shows its buttons (* marks the default)\n"
           "and the answer taken.\n"
           "\n"
           "Exit status:\n"
           "  0            done\n"
           "  1            failed on the chip or the file, done with exceptions, or nothing found\n"
           "  2            usage error, or refused (no chip chosen, a button the chip does not have)\n"
           "  3            the port could not be opened\n"
           "  4            the programmer does not respond\n"
           "  5            cancelled\n"
           "  129/130/143  interrupted by SIGHUP / SIGINT / SIGTERM\n";
}
