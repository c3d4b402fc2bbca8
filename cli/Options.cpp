#include "cli/Options.h"

#include "chips/Catalogue.h"
#include "cli/ChipMatch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

struct CCommandName {
    const char* pszName;
    ECliCommand command;
};

const CCommandName kCommands[] = {
    {"chips", ECliCommand::kChips},      {"ports", ECliCommand::kPorts},
    {"check", ECliCommand::kCheck},      {"read", ECliCommand::kRead},
    {"verify", ECliCommand::kVerify},    {"blank", ECliCommand::kBlank},
    {"program", ECliCommand::kProgram},  {"erase-pm", ECliCommand::kErasePM},
    {"erase-dm", ECliCommand::kEraseDM}, {"erase-cfg", ECliCommand::kEraseCFG},
};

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

} // namespace

bool ParseCliOptions(const std::vector<std::string>& args, CCliOptions& o, std::string& strError) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string strArg = args[i];
        std::string strValue;
        bool bHasInlineValue = false;
        if (strArg.rfind("--", 0) == 0) {
            const size_t nEq = strArg.find('=');
            if (nEq != std::string::npos) {
                strValue = strArg.substr(nEq + 1);
                strArg.resize(nEq);
                bHasInlineValue = true;
            }
        }
        // The value of an option that takes one: "--opt=value" or the next argument.
        auto takeValue = [&](std::string& strOut) {
            if (bHasInlineValue) {
                strOut = strValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                strError = "option '" + strArg + "' needs a value";
                return false;
            }
            strOut = args[++i];
            return true;
        };
        auto takeNumber = [&](unsigned long long nMax, unsigned long long& nOut) {
            std::string str;
            if (!takeValue(str))
                return false;
            if (!ParseUnsigned(str, nMax, nOut)) {
                strError = "option '" + strArg + "': '" + str + "' is not a number from 0 to " +
                           std::to_string(nMax);
                return false;
            }
            return true;
        };
        auto noValue = [&]() {
            if (bHasInlineValue) {
                strError = "option '" + strArg + "' takes no value";
                return false;
            }
            return true;
        };
        auto simOption = [&]() {
            o.bSimOptionSeen = true;
            return true;
        };

        std::string str;
        unsigned long long n;
        if (strArg == "-h" || strArg == "--help") {
            if (!noValue())
                return false;
            o.bHelp = true;
        } else if (strArg == "--version") {
            if (!noValue())
                return false;
            o.bVersion = true;
        } else if (strArg == "-p" || strArg == "--port") {
            if (!takeValue(o.strPort))
                return false;
            if (o.strPort.empty()) {
                strError = "option '" + strArg + "' needs a port name";
                return false;
            }
        } else if (strArg == "-c" || strArg == "--chip") {
            if (!takeValue(str))
                return false;
            std::vector<std::string> candidates;
            o.nChip = MatchChip(str, candidates);
            if (o.nChip < 0 && candidates.empty()) {
                strError = "unknown chip '" + str + "' (see the chips command)";
                return false;
            }
            if (o.nChip < 0) {
                strError = "chip '" + str + "' is ambiguous:";
                for (const std::string& strName : candidates)
                    strError += " " + strName;
                return false;
            }
        } else if (strArg == "-f" || strArg == "--hex") {
            if (!takeValue(o.strHexPath))
                return false;
            if (o.strHexPath.empty()) {
                strError = "option '" + strArg + "' needs a HEX file name";
                return false;
            }
        } else if (strArg == "--vdd") {
            if (!takeValue(str))
                return false;
            const char* const levels[] = {"max", "+5V", "min"};
            o.nVddIndex = -1;
            for (int nLevel = 0; nLevel < 3; ++nLevel)
                if (EqualsIgnoringCase(str, levels[nLevel]))
                    o.nVddIndex = nLevel;
            if (o.nVddIndex < 0) {
                strError = "option '--vdd': '" + str + "' is not one of max, +5V, min";
                return false;
            }
        } else if (strArg == "-y" || strArg == "--yes" || strArg == "-n" || strArg == "--no") {
            if (!noValue())
                return false;
            const int nAnswer = (strArg == "-y" || strArg == "--yes") ? 1 : 2;
            if (o.nAnswer != 0 && o.nAnswer != nAnswer) {
                strError = "options --yes and --no exclude each other";
                return false;
            }
            o.nAnswer = nAnswer;
        } else if (strArg == "--open") {
            if (!noValue())
                return false;
            o.bOpenReport = true;
        } else if (strArg == "--erase-options") {
            if (!takeValue(str))
                return false;
            for (const std::string& strItem : SplitList(str)) {
                if (strItem == "boot")
                    o.eraseFlags[0] = 1;
                else if (strItem.size() == 1 && strItem[0] >= '1' && strItem[0] <= '8')
                    o.eraseFlags[strItem[0] - '0'] = 1;
                else {
                    strError = "option '--erase-options': '" + strItem + "' is not boot or a panel 1 to 8";
                    return false;
                }
            }
        } else if (strArg == "--spi-status") {
            if (!takeValue(str))
                return false;
            for (const std::string& strItem : SplitList(str)) {
                if (strItem == "wpen")
                    o.bWpen = 1;
                else if (strItem == "bp1")
                    o.bBp1 = 1;
                else if (strItem == "bp0")
                    o.bBp0 = 1;
                else {
                    strError = "option '--spi-status': '" + strItem + "' is not wpen, bp1 or bp0";
                    return false;
                }
            }
        } else if (strArg == "-o" || strArg == "--output") {
            if (!takeValue(o.strOutPath))
                return false;
            if (o.strOutPath.empty()) {
                strError = "option '" + strArg + "' needs a file name";
                return false;
            }
        } else if (strArg == "--format") {
            if (!takeValue(str))
                return false;
            if (str != "report" && str != "hex") {
                strError = "option '--format': '" + str + "' is not report or hex";
                return false;
            }
            o.bHexFormat = str == "hex";
        } else if (strArg == "--skip-blank") {
            if (!noValue())
                return false;
            o.bSkipBlank = true;
        } else if (strArg == "-q" || strArg == "--quiet") {
            if (!noValue())
                return false;
            o.nVerbosity = -1;
        } else if (strArg == "-v" || strArg == "--verbose" || strArg == "-vv") {
            if (!noValue())
                return false;
            o.nVerbosity = std::max(o.nVerbosity, 0) + (strArg == "-vv" ? 2 : 1);
            if (o.nVerbosity > 2)
                o.nVerbosity = 2;
        } else if (strArg == "--settings") {
            if (!takeValue(o.strSettingsPath))
                return false;
            if (o.strSettingsPath.empty()) {
                strError = "option '--settings' needs a file name";
                return false;
            }
        } else if (strArg == "--no-settings") {
            if (!noValue())
                return false;
            o.bNoSettings = true;
        } else if (strArg == "--lang") {
            if (!takeValue(o.strLang))
                return false;
            if (o.strLang != "en" && o.strLang != "ru") {
                strError = "option '--lang': '" + o.strLang + "' is not en or ru";
                return false;
            }
        } else if (strArg == "--trace") {
            if (!takeValue(o.strTracePath))
                return false;
        } else if (strArg == "--sim-state") {
            if (!simOption() || !takeValue(o.strSimState))
                return false;
        } else if (strArg == "--sim-paced") {
            if (!simOption() || !noValue())
                return false;
            o.bSimPaced = true;
        } else if (strArg == "--sim-not-seated") {
            if (!simOption() || !noValue())
                return false;
            o.simFaults.bNotSeated = true;
        } else if (strArg == "--sim-firmware") {
            if (!simOption() || !takeNumber(0x7F, n))
                return false;
            o.simFaults.byFirmwareCode = static_cast<BYTE>(n);
        } else if (strArg == "--sim-wrong-sum") {
            if (!simOption() || !noValue())
                return false;
            o.simFaults.bWrongSetupSum = true;
        } else if (strArg == "--sim-silent-from") {
            if (!simOption() || !takeNumber(~0ull, n))
                return false;
            o.simFaults.nSilentFromByte = n;
        } else if (strArg == "--sim-error-on-chunk") {
            if (!simOption() || !takeNumber(~0ull, n))
                return false;
            o.simFaults.nErrorOnChunk = n;
        } else if (strArg == "--sim-error-in-read") {
            if (!simOption() || !takeNumber(~0ull, n))
                return false;
            o.simFaults.nErrorInReadAt = n;
        } else if (strArg == "--sim-error-code") {
            if (!simOption() || !takeNumber(0xFF, n))
                return false;
            o.simFaults.byErrorCode = static_cast<BYTE>(n);
        } else if (strArg == "--sim-stuck" || strArg == "--sim-weak-min" || strArg == "--sim-weak-max") {
            if (!simOption() || !takeValue(str))
                return false;
            std::set<uint32_t>& cells = strArg == "--sim-stuck"      ? o.simFaults.stuckCells
                                        : strArg == "--sim-weak-min" ? o.simFaults.weakAtVddMin
                                                                     : o.simFaults.weakAtVddMax;
            if (!ParseAddressList(str, cells)) {
                strError = "option '" + strArg + "': '" + str + "' is not a list of cell addresses";
                return false;
            }
        } else if (strArg == "--sim-bad-checksum") {
            if (!simOption() || !noValue())
                return false;
            o.simFaults.bBadReadChecksum = true;
        } else if (strArg == "--sim-garbage") {
            // RATE or RATE,SEED
            if (!simOption() || !takeValue(str))
                return false;
            const size_t nComma = str.find(',');
            const std::string strRate = str.substr(0, nComma);
            char* pszEnd = nullptr;
            const double dRate = std::strtod(strRate.c_str(), &pszEnd);
            if (strRate.empty() || *pszEnd != '\0' || !(dRate >= 0.0 && dRate <= 1.0)) {
                strError = "option '--sim-garbage': '" + strRate + "' is not a rate from 0 to 1";
                return false;
            }
            o.simFaults.dGarbageRate = dRate;
            if (nComma != std::string::npos) {
                if (!ParseUnsigned(str.substr(nComma + 1), 0xFFFFFFFFull, n)) {
                    strError = "option '--sim-garbage': '" + str.substr(nComma + 1) + "' is not a seed";
                    return false;
                }
                o.simFaults.nGarbageSeed = static_cast<uint32_t>(n);
            }
        } else if (strArg == "--sim-program-us") {
            if (!simOption() || !takeNumber(100000000ull, n))
                return false;
            o.nSimProgramMicros = static_cast<int>(n);
        } else if (strArg == "--sim-seed") {
            if (!simOption() || !takeNumber(0xFFFFFFFFull, n))
                return false;
            o.simFaults.nGarbageSeed = static_cast<uint32_t>(n);
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            strError = "unknown option '" + args[i] + "'";
            return false;
        } else if (o.command == ECliCommand::kChips && o.strPattern.empty()) {
            o.strPattern = strArg;
        } else {
            if (o.command != ECliCommand::kNone) {
                strError = "one command only: '" + o.strCommand + "' and '" + strArg + "'";
                return false;
            }
            for (const CCommandName& command : kCommands)
                if (strArg == command.pszName)
                    o.command = command.command;
            if (o.command == ECliCommand::kNone) {
                strError = "unknown command '" + strArg + "'";
                return false;
            }
            o.strCommand = strArg;
        }
    }
    if (o.bHelp || o.bVersion)
        return true;
    if (o.command == ECliCommand::kNone) {
        strError =
            "no command given (one of chips, ports, check, read, verify, blank, program, erase-pm, erase-dm, "
            "erase-cfg)";
        return false;
    }
    if ((o.bHexFormat || o.bSkipBlank || !o.strOutPath.empty()) && o.command != ECliCommand::kRead) {
        strError = "options --output, --format and --skip-blank go with read only";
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
    const bool bNoPort = o.command == ECliCommand::kChips || o.command == ECliCommand::kPorts ||
                         o.command == ECliCommand::kCheck;
    if (!bNoPort && o.strPort.empty()) {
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
    return "usage: zelkor-cli [options] COMMAND\n"
           "\n"
           "Commands:\n"
           "  chips [PATTERN]  list the catalogue (names containing PATTERN): index, name, family,\n"
           "              program cells, data bytes (tab-separated, after a header line)\n"
           "  ports       list the serial devices: path, the device behind a by-id link, vendor,\n"
           "              model, and whether you may open it\n"
           "  check       check the HEX file for the chip and list its records; opens no port\n"
           "  read        read the chip into Read.txt in the current directory (or -o FILE)\n"
           "  verify      compare the chip with the HEX file\n"
           "  blank       check that the chip is blank\n"
           "  program     program the chip from the HEX file and verify it\n"
           "  erase-pm    erase the program memory\n"
           "  erase-dm    erase the data memory\n"
           "  erase-cfg   erase the program memory, ID and configuration\n"
           "\n"
           "Options:\n"
           "  -p, --port PORT        COM1..COM4, a device path, or sim (the built-in simulator);\n"
           "                         needed by every command but chips\n"
           "  -c, --chip CHIP        decimal index 0..169, or a name in any case (a unique prefix\n"
           "                         or part of a name will do)\n"
           "  -f, --hex FILE         the HEX file\n"
           "      --vdd LEVEL        max, +5V or min (any case)\n"
           "  -o, --output FILE      read: the file to write, complete or not at all\n"
           "      --format F         read: report (Read.txt layout) or hex (Intel HEX image)\n"
           "      --skip-blank       read --format hex: leave out lines that read erased\n"
           "  -q, --quiet            errors only\n"
           "  -v, --verbose, -vv     status texts with time stamps; -vv also the byte trace on stderr\n"
           "  -y, --yes              answer OK to every box\n"
           "  -n, --no               answer Cancel to every box\n"
           "                         (otherwise a box asks when standard input is a terminal,\n"
           "                         and takes its default button when it is not)\n"
           "      --erase-options L  PIC18F areas for erase-pm: boot,1,...,8\n"
           "      --spi-status L     STATUS bits written after programming an SPI EEPROM: wpen,bp1,bp0\n"
           "      --open             open Read.txt in the text editor after a read\n"
           "      --settings FILE    the settings file read and written (default Zelkor.ini in the\n"
           "                         current directory); -v names the values restored from it\n"
           "      --no-settings      read and write no settings file\n"
           "      --lang LANG        language of the boxes and status texts: en or ru (default: the\n"
           "                         environment's LANGUAGE, LC_ALL, LC_MESSAGES, LANG; else ru)\n"
           "      --trace FILE       write every byte exchanged, '> XX' sent and '< XX' received\n"
           "      --sim-state FILE   chip memory of the simulator, loaded at start and saved at the end\n"
           "      --sim-paced        the simulator answers at the line rate of 19 200 baud\n"
           "      --sim-program-us N programming time per word of the paced simulator (default 2000)\n"
           "      --sim-not-seated, --sim-firmware N, --sim-wrong-sum, --sim-silent-from N,\n"
           "      --sim-error-on-chunk N, --sim-error-in-read N, --sim-error-code N,\n"
           "      --sim-stuck A,..., --sim-weak-min A,..., --sim-weak-max A,... (HEX byte addresses),\n"
           "      --sim-bad-checksum, --sim-garbage RATE[,SEED], --sim-seed N\n"
           "                         faults of the simulator (counts from 1)\n"
           "  -h, --help             this text\n"
           "      --version          the version\n"
           "\n"
           "Status texts and boxes go to standard output; a box shows its buttons (* marks the default)\n"
           "and the answer taken.\n"
           "\n"
           "Exit status:\n"
           "  0        done\n"
           "  1        failed on the chip or the file, or done with exceptions\n"
           "  2        usage error, or refused (no chip chosen, a button the chip does not have)\n"
           "  3        the port could not be opened\n"
           "  4        the programmer does not respond\n"
           "  5        cancelled\n"
           "  130/143  interrupted by SIGINT / SIGTERM\n";
}
