// The options of zelkor-cli: their names, help lines and the checks of their values.
#include "cli/OptionTable.h"

#include "app/ZelkorDlg.h"
#include "cli/BatchSerial.h"
#include "cli/ChipMatch.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

// An empty string gives no items, "a,,b" gives an empty one in the middle, and a comma at the very
// end adds none, so "boot," reads like "boot".
std::vector<std::string> SplitList(const std::string& strList) {
    std::vector<std::string> items;
    std::string strItem;
    std::istringstream in(strList);
    while (std::getline(in, strItem, ','))
        items.push_back(strItem);
    return items;
}

bool ParseUnsigned(const std::string& str, unsigned long long nMax, unsigned long long& nValue) {
    // strtoull itself takes a sign and would turn -1 into the largest value, so a leading sign is
    // refused before it runs.
    if (str.empty() || str[0] == '-' || str[0] == '+')
        return false;
    char* pszEnd = nullptr;
    // strtoull reports overflow through errno but leaves it alone on success, so an old error has
    // to be cleared first.
    errno = 0;
    nValue = std::strtoull(str.c_str(), &pszEnd, 0); // decimal, or 0x... for addresses
    // All three tests are needed: "12x" stops short of the end, and an overflowing number comes
    // back as the largest value, which passes the range test when nMax is ~0ull. On false, nValue
    // may still have been written.
    return errno == 0 && *pszEnd == '\0' && nValue <= nMax;
}

bool EqualsIgnoringCase(const std::string& strA, const std::string& strB) {
    if (strA.size() != strB.size())
        return false;
    // tolower is undefined for most negative values, which plain char can hold for non-ASCII
    // bytes, hence the casts.
    for (size_t i = 0; i < strA.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(strA[i])) !=
            std::tolower(static_cast<unsigned char>(strB[i])))
            return false;
    return true;
}

// Adds to what cells already holds, so a repeated option extends the set, and items before a bad
// one stay in it. An empty list on an empty set is refused.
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
    // Thrown through the parser and caught in ParseCliOptions as a CLI::ParseError, whose what()
    // becomes the usage error, so the message has to name the option or value itself.
    throw CLI::ValidationError(strMessage);
}

// The long name of an option's names ("-p,--port" gives "--port"), for its messages.
std::string LongName(const std::string& strNames) {
    // Takes everything from the first "--" to the end, so the long name has to stand last in
    // strNames.
    const size_t nAt = strNames.find("--");
    return nAt == std::string::npos ? strNames : strNames.substr(nAt);
}

// Every option's callback runs as the option is met, so that the later of two options wins
// and the first bad value is the one reported, in the order of the command line.
CLI::Option* AddValue(CLI::App& app, const std::string& strNames, const char* pszValueName,
                      const std::string& strHelp, std::function<void(const std::string&)> fnTake) {
    // The parser keeps fnTake and runs it during the parse, after the caller has returned: what it
    // captures by reference has to live until then, as the CCliOptions does.
    return app.add_option_function<std::string>(strNames, std::move(fnTake), strHelp)
        ->type_name(pszValueName)
        ->trigger_on_parse();
}

// A text value; strWhat names what an empty one lacks ("a file name"), or is empty when an empty
// value is taken.
CLI::Option* AddText(CLI::App& app, const std::string& strNames, const char* pszValueName,
                     const std::string& strHelp, std::string& strOut, const std::string& strWhat) {
    // Captured by value along with strWhat, as the callback runs after this function has returned;
    // only strOut is held by reference.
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
        // fnTake runs only after this check, so a caller that casts n to a narrower type can rely
        // on nMax to make it fit.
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
    // The copy of fnSet lives in the new callback. Setting the mark here, rather than testing the
    // port, leaves the order of --port and the simulator's options free; CheckCombinations tests
    // both after the parse.
    return [&o, fnSet] {
        o.bSimOptionSeen = true;
        fnSet();
    };
}

// The port, the chip, the file, the Vdd level and what a read writes.
void AddEngineOptions(CLI::App& app, CCliOptions& o) {
    AddText(app, "-p,--port", "PORT",
            "COM1..COM4, a device path, a serial server (net:HOST:PORT,\n"
            "rfc2217://HOST:PORT), or sim (the built-in simulator);\n"
            "needed by every command but chips, ports and check",
            o.strPort, "a port name");
    AddValue(app, "-c,--chip", "CHIP",
             "decimal index 0..169, or a name in any case (a unique prefix\n"
             "or part of a name will do)",
             [&o](const std::string& str) {
                 std::vector<std::string> candidates;
                 // A negative index has two meanings, told apart by candidates: empty when nothing
                 // matches, else the names to choose from.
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
    AddText(app, "-o,--output", "FILE",
            "read: the file to write, complete or not at all; - for standard\n"
            "output (the status texts go to standard error then)",
            o.strOutPath, "a file name");
    AddValue(app, "--format", "F",
             "read: report (Read.txt layout) or hex (Intel HEX image); without\n"
             "it -o FILE.hex or FILE.ihx writes the image, any other name the report",
             [&o](const std::string& str) {
                 if (str != "report" && str != "hex")
                     Refuse("option '--format': '" + str + "' is not report or hex");
                 // Set either way, so that a later --format report undoes hex. bFormatGiven keeps
                 // CheckCombinations from choosing by the file name: --format report -o X.hex
                 // stays a report.
                 o.bHexFormat = str == "hex";
                 o.bFormatGiven = true;
             });
    // Only noted here: whether read and the hex format go with it is checked after the parse,
    // since the command and --format may come later on the line.
    AddFlag(app, "--skip-blank", "read --format hex: leave out lines that read erased",
            [&o] { o.bSkipBlank = true; });
    AddFlag(app, "--decode",
            "read: also write the configuration by name beside the report\n"
            "(Read-config.txt, or X-config.txt for -o X.txt; after it with -o -)",
            [&o] { o.bDecode = true; });
    AddFlag(app, "-q,--quiet", "errors only", [&o] { o.nVerbosity = -1; });
    // A quiet setting is lifted to 0 before the step up and the result stops at 2: -v gives 1, -vv
    // and -vvv give 2, and -qv gives 1.
    AddFlag(app, "-v,--verbose", "status texts with time stamps; -vv also the byte trace on stderr",
            [&o] { o.nVerbosity = std::min(std::max(o.nVerbosity, 0) + 1, 2); });
}

// The answers to the boxes and the dialogs, the settings file, the language and the trace.
void AddAnswerOptions(CLI::App& app, CCliOptions& o) {
    auto answer = [&o](int nAnswer) {
        // 0 stands for no answer yet. Here the later option does not win: --yes after --no is
        // refused, while the same one twice passes.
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
    AddNumber(app, "--max-reports",
              "cell reports (mismatches, cells not programmed or not blank)\n"
              "shown in full when no box asks (default 10); one line counts\n"
              "the rest by memory with their first and last address",
              1000000, [&o](unsigned long long n) { o.nMaxReports = static_cast<int>(n); });
    // Areas from several --erase-options add up, since ParseEraseOptions sets flags and clears
    // none.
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
            "the settings file, read and written (without it Zelkor.ini in the\n"
            "current directory is read, and written only with --save-settings);\n"
            "-v names the values restored from it",
            o.strSettingsPath, "a file name");
    AddFlag(app, "--save-settings", "write the chip and the HEX file to Zelkor.ini (or --settings FILE)",
            [&o] { o.bSaveSettings = true; });
    AddFlag(app, "--no-settings", "read and write no settings file", [&o] { o.bNoSettings = true; });
    AddValue(app, "--lang", "LANG",
             "language of the boxes and status texts: en or ru (default: the\n"
             "environment's LANGUAGE, LC_ALL, LC_MESSAGES, LANG; else ru)",
             [&o](const std::string& str) {
                 if (str != "en" && str != "ru")
                     Refuse("option '--lang': '" + str + "' is not en or ru");
                 o.strLang = str;
             });
    // The empty last argument lets an empty file name through, which --record below refuses.
    AddText(app, "--trace", "FILE",
            "write every byte exchanged, '> XX' sent, '< XX' received and '! XX' received but "
            "left over (dropped unread by the set-up or the closing step)",
            o.strTracePath, "");
    AddText(app, "--record", "FILE",
            "record the session: each burst of bytes with its direction and time,\n"
            "one a line, for zelkor-cli replay (batch: a prefix, one file per unit)",
            o.strRecordPath, "a file name");
    AddValue(app, "--image-bytes", "L",
             "bytes that replace the HEX file's as it is sent, ADDR=XX in hex, by\n"
             "commas (the serial number a batch unit wrote; its record names them)",
             [&o](const std::string& str) {
                 std::string strError;
                 // ParseHexBytes gets no option name, so it is put before its text here; the Vdd,
                 // erase and SPI parsers write theirs into the message themselves.
                 if (!ParseHexBytes(str, o.hexBytes, strError))
                     Refuse("option '--image-bytes': " + strError);
             });
}

// The simulator's options; every one of them needs --port sim.
void AddSimOptions(CLI::App& app, CCliOptions& o) {
    AddValue(app, "--sim-state", "FILE", "chip memory of the simulator, loaded at start and saved at the end",
             [&o](const std::string& str) {
                 // Set by hand, as SimFlag wraps only callbacks without a value; every simulator
                 // option with a value has to do the same, or it would pass unnoticed without
                 // --port sim.
                 o.bSimOptionSeen = true;
                 o.strSimState = str;
             });
    AddFlag(app, "--sim-paced",
            "both directions cross a 19 200 baud line, and programming, erase and scans take their time",
            SimFlag(o, [&o] { o.bSimPaced = true; }));
#ifndef _WIN32
    // Pseudo-terminals belong to Unix-like systems; on Windows the option is not registered and is
    // refused as unknown.
    AddFlag(app, "--sim-pty", "serve the simulator on a pseudo-terminal: the host opens it as a serial port",
            SimFlag(o, [&o] { o.bSimPty = true; }));
#endif
    AddNumber(app, "--sim-program-us", "programming time per word of the paced simulator (default 2000)",
              100000000ull, [&o](unsigned long long n) {
                  o.bSimOptionSeen = true;
                  // At the limit of 100000000, which is 100 seconds a word, the value still fits a
                  // 32-bit int.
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
    // With ~0ull as the limit, only a number too large for the type is refused as out of range.
    // The same goes for the other limits of ~0ull below.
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
    // The three options differ just in name, help and the set they fill, so a pointer to member
    // picks the set and one callback serves them all.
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
        // Copied out of the table because cellFaults is gone when this function returns, while the
        // callbacks run later; capturing fault by reference would leave them dangling.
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
                 // Without a comma nComma is npos and substr takes the whole string; "0.01,7"
                 // splits into rate 0.01 and seed 7.
                 const std::string strRate = str.substr(0, nComma);
                 char* pszEnd = nullptr;
                 const double dRate = std::strtod(strRate.c_str(), &pszEnd);
                 // strtod accepts "nan", for which both comparisons are false; written as a
                 // negated range, the test refuses it. An empty rate needs its own test, since the
                 // end pointer then stands on the terminator as after a full match.
                 if (strRate.empty() || *pszEnd != '\0' || !(dRate >= 0.0 && dRate <= 1.0))
                     Refuse("option '--sim-garbage': '" + strRate + "' is not a rate from 0 to 1");
                 o.simFaults.dGarbageRate = dRate;
                 // A rate alone leaves the seed untouched, so one given earlier by --sim-seed
                 // holds; "0.5," is refused, as ParseUnsigned takes no empty text.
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

} // namespace

// Every option of zelkor-cli, in the order --help lists them.
void AddOptions(CLI::App& app, CCliOptions& o) {
    AddEngineOptions(app, o);
    AddAnswerOptions(app, o);
    AddSimOptions(app, o);
    AddSimDataFaults(app, o);
    // The name is free only because BuildParser removes CLI11's own help flag before it calls
    // AddOptions. The flag is just noted, so errors elsewhere on the line are still reported.
    AddFlag(app, "-h,--help", "this text", [&o] { o.bHelp = true; });
    AddFlag(app, "--version", "the version", [&o] { o.bVersion = true; });
}

// A const array at namespace scope is local to its file unless an earlier declaration says extern;
// the one in cli/OptionTable.h makes these visible to other files.
const char kVddHelp[] = "max, +5V or min (any case)";
const char kEraseOptionsHelp[] = "PIC18F areas for erase-pm: boot,1,...,8";
const char kSpiStatusHelp[] = "STATUS bits written after programming an SPI EEPROM: wpen,bp1,bp0";

bool ParseVddOption(const std::string& str, int& nVddIndex, std::string& strError) {
    // The position in this array is the index handed out: max 0, +5V 1, min 2. Reordering it
    // changes the meaning of nVddIndex.
    const char* const levels[] = {"max", "+5V", "min"};
    nVddIndex = -1;
    for (int nLevel = 0; nLevel < 3; ++nLevel)
        if (EqualsIgnoringCase(str, levels[nLevel]))
            nVddIndex = nLevel;
    if (nVddIndex < 0)
        strError = "option '--vdd': '" + str + "' is not one of max, +5V, min";
    return nVddIndex >= 0;
}

// Element 0 is the boot area and 1 to 8 are the panels: "boot,3" sets flags[0] and flags[3]. Flags
// set before a bad item stay set, and an empty list returns true with nothing changed.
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

// Each name sets its own flag to 1 and none is cleared: "wpen,bp0" leaves bBp1 as it was. Names
// are matched in lower case only, and an empty list returns true.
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
