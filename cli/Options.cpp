#include "cli/Options.h"

#include "app/ZelkorDlg.h"
#include "cli/ChipMatch.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

std::vector<std::string> SplitList(const std::string& strList) {
    std::vector<std::string> items;
    std::string strItem;
    std::istringstream in(strList);
    while (std::getline(in, strItem, ','))
        items.push_back(strItem);
    return items;
}

bool ParseUnsigned(const std::string& str, unsigned long long nMax, unsigned long long& nValue) {
    if (str.empty() || str[0] == '-' || str[0] == '+')
        return false;
    char* pszEnd = nullptr;
    errno = 0;
    nValue = std::strtoull(str.c_str(), &pszEnd, 0); // decimal, or 0x... for addresses
    return errno == 0 && *pszEnd == '\0' && nValue <= nMax;
}

bool EqualsIgnoringCase(const std::string& strA, const std::string& strB) {
    if (strA.size() != strB.size())
        return false;
    for (size_t i = 0; i < strA.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(strA[i])) !=
            std::tolower(static_cast<unsigned char>(strB[i])))
            return false;
    return true;
}

bool ParseAddressList(const std::string& strList, std::set<uint32_t>& cells) {
    for (const std::string& strItem : SplitList(strList)) {
        unsigned long long nAddr;
        if (!ParseUnsigned(strItem, 0xFFFFFFFFull, nAddr))
            return false;
        cells.insert(static_cast<uint32_t>(nAddr));
    }
    return !cells.empty();
}

// A usage error found in an option's value; the parse ends with this text as its message.
[[noreturn]] void Refuse(const std::string& strMessage) {
    throw CLI::ValidationError(strMessage);
}

// The long name of an option's names ("-p,--port" gives "--port"), for its messages.
std::string LongName(const std::string& strNames) {
    const size_t nAt = strNames.find("--");
    return nAt == std::string::npos ? strNames : strNames.substr(nAt);
}

// Every option's callback runs as the option is met, so that the later of two options wins
// and the first bad value is the one reported, in the order of the command line.
CLI::Option* AddValue(CLI::App& app, const std::string& strNames, const char* pszValueName,
                      const std::string& strHelp, std::function<void(const std::string&)> fnTake) {
    return app.add_option_function<std::string>(strNames, std::move(fnTake), strHelp)
        ->type_name(pszValueName)
        ->trigger_on_parse();
}

// A text value; strWhat names what an empty one lacks ("a file name"), or is empty when an empty
// value is taken.
CLI::Option* AddText(CLI::App& app, const std::string& strNames, const char* pszValueName,
                     const std::string& strHelp, std::string& strOut, const std::string& strWhat) {
    const std::string strName = LongName(strNames);
    return AddValue(app, strNames, pszValueName, strHelp,
                    [&strOut, strName, strWhat](const std::string& str) {
                        if (str.empty() && !strWhat.empty())
                            Refuse("option '" + strName + "' needs " + strWhat);
                        strOut = str;
                    });
}

CLI::Option* AddNumber(CLI::App& app, const std::string& strNames, const std::string& strHelp,
                       unsigned long long nMax, std::function<void(unsigned long long)> fnTake) {
    const std::string strName = LongName(strNames);
    return AddValue(app, strNames, "N", strHelp, [strName, nMax, fnTake](const std::string& str) {
        unsigned long long n;
        if (!ParseUnsigned(str, nMax, n))
            Refuse("option '" + strName + "': '" + str + "' is not a number from 0 to " +
                   std::to_string(nMax));
        fnTake(n);
    });
}

CLI::Option* AddFlag(CLI::App& app, const std::string& strNames, const std::string& strHelp,
                     std::function<void()> fnSet) {
    return app.add_flag_callback(strNames, std::move(fnSet), strHelp)->trigger_on_parse();
}

// An option of the simulator: noted as seen (it needs --port sim), then fnSet.
std::function<void()> SimFlag(CCliOptions& o, std::function<void()> fnSet) {
    return [&o, fnSet] {
        o.bSimOptionSeen = true;
        fnSet();
    };
}

// The port, the chip, the file, the Vdd level and what a read writes.
void AddEngineOptions(CLI::App& app, CCliOptions& o) {
    AddText(app, "-p,--port", "PORT",
            "COM1..COM4, a device path, or sim (the built-in simulator);\n"
            "needed by every command but chips, ports and check",
            o.strPort, "a port name");
    AddValue(app, "-c,--chip", "CHIP",
             "decimal index 0..169, or a name in any case (a unique prefix\n"
             "or part of a name will do)",
             [&o](const std::string& str) {
                 std::vector<std::string> candidates;
                 o.nChip = MatchChip(str, candidates);
                 if (o.nChip < 0 && candidates.empty())
                     Refuse("unknown chip '" + str + "' (see the chips command)");
                 if (o.nChip < 0) {
                     std::string strError = "chip '" + str + "' is ambiguous:";
                     for (const std::string& strName : candidates)
                         strError += " " + strName;
                     Refuse(strError);
                 }
             });
    AddValue(app, "-f,--hex", "FILE", "the HEX file", [&o](const std::string& str) {
        if (str.empty())
            Refuse("option '--hex' needs a HEX file name");
        // Cut at the line break, it would name another file; the settings cannot keep it either.
        if (CZelkorDlg::HasLineBreak(str))
            Refuse("option '--hex': a HEX file name with a line break cannot be used");
        o.strHexPath = str;
    });
    AddValue(app, "--vdd", "LEVEL", kVddHelp, [&o](const std::string& str) {
        std::string strError;
        if (!ParseVddOption(str, o.nVddIndex, strError))
            Refuse(strError);
    });
    AddText(app, "-o,--output", "FILE", "read: the file to write, complete or not at all", o.strOutPath,
            "a file name");
    AddValue(app, "--format", "F", "read: report (Read.txt layout) or hex (Intel HEX image)",
             [&o](const std::string& str) {
                 if (str != "report" && str != "hex")
                     Refuse("option '--format': '" + str + "' is not report or hex");
                 o.bHexFormat = str == "hex";
             });
    AddFlag(app, "--skip-blank", "read --format hex: leave out lines that read erased",
            [&o] { o.bSkipBlank = true; });
    AddFlag(app, "--decode",
            "read: also write the configuration by name to Read-config.txt beside the report",
            [&o] { o.bDecode = true; });
    AddFlag(app, "-q,--quiet", "errors only", [&o] { o.nVerbosity = -1; });
    AddFlag(app, "-v,--verbose", "status texts with time stamps; -vv also the byte trace on stderr",
            [&o] { o.nVerbosity = std::min(std::max(o.nVerbosity, 0) + 1, 2); });
}

// The answers to the boxes and the dialogs, the settings file, the language and the trace.
void AddAnswerOptions(CLI::App& app, CCliOptions& o) {
    auto answer = [&o](int nAnswer) {
        if (o.nAnswer != 0 && o.nAnswer != nAnswer)
            Refuse("options --yes and --no exclude each other");
        o.nAnswer = nAnswer;
    };
    AddFlag(app, "-y,--yes", "answer OK to every box", [answer] { answer(1); });
    AddFlag(app, "-n,--no",
            "answer Cancel to every box\n"
            "(otherwise a box asks when standard input is a terminal,\n"
            "and takes its default button when it is not)",
            [answer] { answer(2); });
    AddValue(app, "--erase-options", "L", kEraseOptionsHelp, [&o](const std::string& str) {
        std::string strError;
        if (!ParseEraseOptions(str, o.eraseFlags, strError))
            Refuse(strError);
    });
    AddValue(app, "--spi-status", "L", kSpiStatusHelp, [&o](const std::string& str) {
        std::string strError;
        if (!ParseSpiStatusOption(str, o.bWpen, o.bBp1, o.bBp0, strError))
            Refuse(strError);
    });
    AddFlag(app, "--open", "open Read.txt in the text editor after a read", [&o] { o.bOpenReport = true; });
    AddText(app, "--settings", "FILE",
            "the settings file read and written (default Zelkor.ini in the\n"
            "current directory); -v names the values restored from it",
            o.strSettingsPath, "a file name");
    AddFlag(app, "--no-settings", "read and write no settings file", [&o] { o.bNoSettings = true; });
    AddValue(app, "--lang", "LANG",
             "language of the boxes and status texts: en or ru (default: the\n"
             "environment's LANGUAGE, LC_ALL, LC_MESSAGES, LANG; else ru)",
             [&o](const std::string& str) {
                 if (str != "en" && str != "ru")
                     Refuse("option '--lang': '" + str + "' is not en or ru");
                 o.strLang = str;
             });
    AddText(app, "--trace", "FILE",
            "write every byte exchanged, '> XX' sent, '< XX' received and '! XX' received but "
            "left over (dropped unread by the set-up or the closing step)",
            o.strTracePath, "");
}

// The simulator's options; every one of them needs --port sim.
void AddSimOptions(CLI::App& app, CCliOptions& o) {
    AddValue(app, "--sim-state", "FILE", "chip memory of the simulator, loaded at start and saved at the end",
             [&o](const std::string& str) {
                 o.bSimOptionSeen = true;
                 o.strSimState = str;
             });
    AddFlag(app, "--sim-paced",
            "both directions cross a 19 200 baud line, and programming, erase and scans take their time",
            SimFlag(o, [&o] { o.bSimPaced = true; }));
#ifndef _WIN32
    AddFlag(app, "--sim-pty", "serve the simulator on a pseudo-terminal: the host opens it as a serial port",
            SimFlag(o, [&o] { o.bSimPty = true; }));
#endif
    AddNumber(app, "--sim-program-us", "programming time per word of the paced simulator (default 2000)",
              100000000ull, [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.nSimProgramMicros = static_cast<int>(n);
              });
    // Faults of the simulator; counts are from 1.
    AddFlag(app, "--sim-not-seated", "fault: the chip is not seated",
            SimFlag(o, [&o] { o.simFaults.bNotSeated = true; }));
    AddNumber(app, "--sim-firmware", "fault: the firmware code of the status reply (2: old firmware)", 0x7F,
              [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.simFaults.byFirmwareCode = static_cast<BYTE>(n);
              });
    AddFlag(app, "--sim-wrong-sum", "fault: a wrong sum in reply to the set-up",
            SimFlag(o, [&o] { o.simFaults.bWrongSetupSum = true; }));
    AddNumber(app, "--sim-double-sum", "fault: the sum in reply to the N-th set-up packet is sent twice",
              ~0ull, [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.simFaults.nDoubleSumAt = n;
              });
    AddNumber(app, "--sim-double-done", "fault: the reply 0x85 to the N-th chunk is sent twice", ~0ull,
              [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.simFaults.nDoubleDoneAt = n;
              });
    AddNumber(app, "--sim-silent-from", "fault: no answer from the N-th byte received on", ~0ull,
              [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.simFaults.nSilentFromByte = n;
              });
    AddNumber(app, "--sim-error-on-chunk", "fault: an error code for the N-th chunk", ~0ull,
              [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.simFaults.nErrorOnChunk = n;
              });
    AddNumber(app, "--sim-error-in-read", "fault: an error code instead of the N-th cell read", ~0ull,
              [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.simFaults.nErrorInReadAt = n;
              });
    AddNumber(app, "--sim-error-code", "the code of the two faults above (default 3)", 0xFF,
              [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  o.simFaults.byErrorCode = static_cast<BYTE>(n);
              });
}

// Faults of the simulator in the cells and in the replies.
void AddSimDataFaults(CLI::App& app, CCliOptions& o) {
    const struct {
        const char* pszName;
        const char* pszHelp;
        std::set<uint32_t> CSimFaults::*pCells;
    } cellFaults[] = {
        {"--sim-stuck", "fault: cells that do not program (HEX byte addresses)", &CSimFaults::stuckCells},
        {"--sim-weak-min", "fault: cells that read back wrong at Vddmin only", &CSimFaults::weakAtVddMin},
        {"--sim-weak-max", "fault: cells that read back wrong at Vddmax only", &CSimFaults::weakAtVddMax},
    };
    for (const auto& fault : cellFaults) {
        const std::string strName = fault.pszName;
        std::set<uint32_t> CSimFaults::*pCells = fault.pCells;
        AddValue(app, strName, "A,...", fault.pszHelp, [&o, strName, pCells](const std::string& str) {
            o.bSimOptionSeen = true;
            if (!ParseAddressList(str, o.simFaults.*pCells))
                Refuse("option '" + strName + "': '" + str + "' is not a list of cell addresses");
        });
    }
    AddFlag(app, "--sim-bad-checksum", "fault: a corrupt checksum at the end of a read",
            SimFlag(o, [&o] { o.simFaults.bBadReadChecksum = true; }));
    AddValue(app, "--sim-garbage", "RATE[,SEED]",
             "fault: reply bytes replaced by random ones at RATE (0 to 1)", [&o](const std::string& str) {
                 o.bSimOptionSeen = true;
                 const size_t nComma = str.find(',');
                 const std::string strRate = str.substr(0, nComma);
                 char* pszEnd = nullptr;
                 const double dRate = std::strtod(strRate.c_str(), &pszEnd);
                 if (strRate.empty() || *pszEnd != '\0' || !(dRate >= 0.0 && dRate <= 1.0))
                     Refuse("option '--sim-garbage': '" + strRate + "' is not a rate from 0 to 1");
                 o.simFaults.dGarbageRate = dRate;
                 if (nComma != std::string::npos) {
                     unsigned long long n;
                     if (!ParseUnsigned(str.substr(nComma + 1), 0xFFFFFFFFull, n))
                         Refuse("option '--sim-garbage': '" + str.substr(nComma + 1) + "' is not a seed");
                     o.simFaults.nGarbageSeed = static_cast<uint32_t>(n);
                 }
             });
    AddNumber(app, "--sim-seed", "the seed of --sim-garbage", 0xFFFFFFFFull, [&o](unsigned long long n) {
        o.bSimOptionSeen = true;
        o.simFaults.nGarbageSeed = static_cast<uint32_t>(n);
    });
}

// Every option of zelkor-cli, in the order --help lists them.
void AddOptions(CLI::App& app, CCliOptions& o) {
    AddEngineOptions(app, o);
    AddAnswerOptions(app, o);
    AddSimOptions(app, o);
    AddSimDataFaults(app, o);
    AddFlag(app, "-h,--help", "this text", [&o] { o.bHelp = true; });
    AddFlag(app, "--version", "the version", [&o] { o.bVersion = true; });
}

void AddChipsArguments(CLI::App& command, CCliOptions& o) {
    command.add_option("PATTERN", o.strPattern, "names containing it; all when not given");
}

// The front end's parser: the options, then one subcommand per command.
void BuildParser(CLI::App& app, const std::vector<CCliCommandDef>& commands, CCliOptions& o) {
    app.set_help_flag(); // our own -h, so that --help answers after the whole line was checked
    app.allow_extras();  // collected and reported in our words
    app.fallthrough();   // options before and after the command alike
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddOptions(app, o);
    for (const CCliCommandDef& def : commands) {
        CLI::App* pCommand = app.add_subcommand(def.pszName, def.pszHelp);
        if (def.pfnAddArguments)
            def.pfnAddArguments(*pCommand, o);
    }
}

// Every option of the parser and its commands.
std::vector<const CLI::Option*> AllOptions(const CLI::App& app) {
    std::vector<const CLI::Option*> options = app.get_options();
    for (const CLI::App* pCommand : app.get_subcommands([](const CLI::App*) { return true; })) {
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

bool TakesValue(const CLI::Option* pOption) {
    return pOption->get_items_expected_max() > 0;
}

// Checks the spelling of the options before CLI11 takes them, and writes each long option that is
// given by an unambiguous prefix out in full. Refused here, with the name as the user typed it: an
// ambiguous prefix, a value given to a flag, an option that needs a value at the end of the line.
// nMark: where "--" ended the options; nOwn: where the arguments of a command with its own parser
// begin (args.size() when there is none).
bool SpellOptionsOut(std::vector<std::string>& args, const CLI::App& app,
                     const std::vector<CCliCommandDef>& commands, size_t& nMark, size_t& nOwn,
                     std::string& strError) {
    const std::vector<const CLI::Option*> options = AllOptions(app);
    auto needsValue = [&](size_t i, const std::string& strSpelled) {
        if (i + 1 < args.size())
            return true;
        strError = "option '" + strSpelled + "' needs a value";
        return false;
    };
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
            const size_t nEq = strArg.find('=');
            const std::string strName =
                strArg.substr(2, nEq == std::string::npos ? std::string::npos : nEq - 2);
            // The option of that name, else the one whose name starts with it.
            const CLI::Option* pFound = nullptr;
            std::string strFull;
            std::vector<std::string> candidates;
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
            const std::string strSpelled = "--" + strName;
            if (candidates.size() > 1) {
                strError = "option '" + strSpelled + "' is ambiguous:";
                for (const std::string& strCandidate : candidates)
                    strError += " " + strCandidate;
                return false;
            }
            if (!pFound)
                continue; // unknown: reported with the other arguments nobody took
            if (!TakesValue(pFound) && nEq != std::string::npos) {
                strError = "option '--" + strFull + "' takes no value";
                return false;
            }
            args[i] = "--" + strFull;
            if (!TakesValue(pFound))
                continue;
            if (nEq != std::string::npos) {
                // Given apart, so that an empty value ("--hex=") is a value, not a wish for the next
                // argument.
                args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, strArg.substr(nEq + 1));
            } else if (!needsValue(i, strSpelled)) {
                return false;
            }
            ++i; // the value, whatever it looks like
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            // A bundle of short options: flags, and at most one option with a value that takes the
            // rest of the argument or the next one.
            for (size_t nAt = 1; nAt < strArg.size(); ++nAt) {
                const std::string strShort(1, strArg[nAt]);
                auto it = std::find_if(options.begin(), options.end(), [&](const CLI::Option* pOption) {
                    return pOption->check_sname(strShort);
                });
                if (it == options.end())
                    break; // unknown: reported later
                if (!TakesValue(*it))
                    continue;
                if (nAt + 1 == strArg.size()) {
                    if (!needsValue(i, "-" + strShort))
                        return false;
                    ++i;
                }
                break;
            }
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

} // namespace

const char kVddHelp[] = "max, +5V or min (any case)";
const char kEraseOptionsHelp[] = "PIC18F areas for erase-pm: boot,1,...,8";
const char kSpiStatusHelp[] = "STATUS bits written after programming an SPI EEPROM: wpen,bp1,bp0";

bool ParseVddOption(const std::string& str, int& nVddIndex, std::string& strError) {
    const char* const levels[] = {"max", "+5V", "min"};
    nVddIndex = -1;
    for (int nLevel = 0; nLevel < 3; ++nLevel)
        if (EqualsIgnoringCase(str, levels[nLevel]))
            nVddIndex = nLevel;
    if (nVddIndex < 0)
        strError = "option '--vdd': '" + str + "' is not one of max, +5V, min";
    return nVddIndex >= 0;
}

bool ParseEraseOptions(const std::string& str, int (&flags)[9], std::string& strError) {
    for (const std::string& strItem : SplitList(str)) {
        if (strItem == "boot") {
            flags[0] = 1;
        } else if (strItem.size() == 1 && strItem[0] >= '1' && strItem[0] <= '8') {
            flags[strItem[0] - '0'] = 1;
        } else {
            strError = "option '--erase-options': '" + strItem + "' is not boot or a panel 1 to 8";
            return false;
        }
    }
    return true;
}

bool ParseSpiStatusOption(const std::string& str, int& bWpen, int& bBp1, int& bBp0, std::string& strError) {
    for (const std::string& strItem : SplitList(str)) {
        if (strItem == "wpen") {
            bWpen = 1;
        } else if (strItem == "bp1") {
            bBp1 = 1;
        } else if (strItem == "bp0") {
            bBp0 = 1;
        } else {
            strError = "option '--spi-status': '" + strItem + "' is not wpen, bp1 or bp0";
            return false;
        }
    }
    return true;
}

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
    } catch (const CLI::ParseError& e) {
        strError = e.what();
        return false;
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
    if ((o.bHexFormat || o.bSkipBlank || !o.strOutPath.empty()) && !o.IsOperation(EOperation::kRead)) {
        strError = "options --output, --format and --skip-blank go with read only";
        return false;
    }
    if (o.bDecode && !o.IsOperation(EOperation::kRead)) {
        strError = "option --decode goes with read only";
        return false;
    }
    if (o.command == ECliCommand::kDecode && (o.nChip < 0 || o.strHexPath.empty())) {
        strError = "decode needs a chip and a HEX file (--chip CHIP --hex FILE)";
        return false;
    }
    if (o.bNoSettings && !o.strSettingsPath.empty()) {
        strError = "options --settings and --no-settings exclude each other";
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
    if (o.bSimOptionSeen && !o.IsSim()) {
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
                    strName += " [" + pPositional->get_name() + "]";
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
           "  1            failed on the chip or the file, or done with exceptions\n"
           "  2            usage error, or refused (no chip chosen, a button the chip does not have)\n"
           "  3            the port could not be opened\n"
           "  4            the programmer does not respond\n"
           "  5            cancelled\n"
           "  129/130/143  interrupted by SIGHUP / SIGINT / SIGTERM\n";
}
