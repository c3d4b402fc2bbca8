#include "cli/BatchOptions.h"

#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "cli/ChipMatch.h"
#include "cli/OptionTable.h"

#include <CLI/CLI.hpp>

#include <cstdio>

bool ParsePortEntry(const std::string& strOption, CBatchPortEntry& entry, std::string& strError) {
    entry = CBatchPortEntry();
    if (strOption != "sim" && strOption.rfind("sim:", 0) != 0) {
        entry.strName = strOption;
        return !strOption.empty() || (strError = "an empty port in the list", false);
    }
    entry.bSim = true;
    entry.strName = "sim";
    size_t nFrom = 4;
    while (nFrom <= strOption.size()) {
        const size_t nEnd = std::min(strOption.find(':', nFrom), strOption.size());
        const std::string strFault = strOption.substr(nFrom, nEnd - nFrom);
        nFrom = nEnd + 1;
        const size_t nEq = strFault.find('=');
        const std::string strKey = strFault.substr(0, nEq);
        const std::string strValue = nEq == std::string::npos ? "" : strFault.substr(nEq + 1);
        unsigned long long nValue = 0;
        bool bNumber = !strValue.empty();
        try {
            size_t nUsed = 0;
            nValue = std::stoull(strValue, &nUsed, 0);
            bNumber = nUsed == strValue.size();
        } catch (...) {
            bNumber = false;
        }
        auto bad = [&] {
            strError = "port '" + strOption + "': '" + strFault + "' is not a simulator fault";
            return false;
        };
        if (strKey == "not-seated" && strValue.empty())
            entry.faults.bNotSeated = true;
        else if (!bNumber)
            return bad();
        else if (strKey == "silent-from")
            entry.faults.nSilentFromByte = nValue;
        else if (strKey == "error-on-chunk")
            entry.faults.nErrorOnChunk = nValue;
        else if (strKey == "double-sum")
            entry.faults.nDoubleSumAt = nValue;
        else if (strKey == "double-done")
            entry.faults.nDoubleDoneAt = nValue;
        else if (strKey == "error-code" && nValue <= 0xFF)
            entry.faults.byErrorCode = static_cast<BYTE>(nValue);
        else if (strKey == "stuck")
            entry.faults.stuckCells.insert(static_cast<uint32_t>(nValue));
        else if (strKey == "weak-min")
            entry.faults.weakAtVddMin.insert(static_cast<uint32_t>(nValue));
        else if (strKey == "weak-max")
            entry.faults.weakAtVddMax.insert(static_cast<uint32_t>(nValue));
        else
            return bad();
    }
    return true;
}

bool ParseBatchOptions(const std::vector<std::string>& args, CBatchOptions& o, std::string& strError,
                       bool& bHelp) {
    CLI::App app{"The same operation on several programmers at once, with serial numbers and an audit log.",
                 "zelkor-cli batch"};
    std::string strPorts, strChip, strSerial;
    const std::string strCommands = BatchOperationNames(" or ");
    app.add_option("command", o.strCommand, strCommands)->required();
    app.add_option(
           "-p,--port", strPorts,
           "PORT[,PORT...]: COM1..COM4, device paths, or sim (sim:FAULT=N:... for a simulator "
           "with faults: silent-from, error-on-chunk, error-code, stuck, weak-min, weak-max, not-seated, "
           "double-sum, double-done)")
        ->required();
    app.add_option("-c,--chip", strChip, "chip name or catalogue index")->required();
    app.add_option("-f,--hex", o.strHexPath, "Intel HEX file (program, verify)");
    app.add_option("--repeat", o.nRepeat, "N sets of chips (N units per port) without waiting for Enter")
        ->check(CLI::PositiveNumber);
    app.add_flag("--continuous", o.bContinuous,
                 "every port goes on by itself: a chip seated starts a unit (PIC12/PIC16 only)");
    app.add_option(
        "--serial", strSerial,
        "ADDR:START[:STEP[:FORMAT]]: a serial number per unit (le16, be16, le32, be32, ascii:N, bcd:N)");
    app.add_option("--serial-file", o.strSerialFile,
                   "the counter of serial numbers (default zelkor-serial.txt)");
    app.add_option("--log", o.strLogPath, "the audit log, one JSON line per unit (default zelkor-batch.log)");
    app.add_flag(
        "--sim-paced", o.bSimPaced,
        "both directions cross a 19 200 baud line, and programming, erase and scans take their time");
    app.add_option("--sim-state", o.strSimStatePrefix,
                   "PREFIX: at the end each simulator's chip memory goes to PREFIX<N>.hex (N from 1)");
    app.add_option("--record", o.strRecordPrefix,
                   "PREFIX: each unit's session recorded to PREFIXport<N>-unit<M>.rec (N, M from 1), "
                   "for zelkor-cli replay");
    app.add_option("--sim-program-us", o.nSimProgramMicros, "programming time per word of a paced simulator")
        ->check(CLI::NonNegativeNumber);
    auto shared = [&strError](bool bParsed) {
        if (!bParsed)
            throw CLI::ValidationError(strError);
    };
    app.add_option_function<std::string>(
           "--vdd", [&](const std::string& str) { shared(ParseVddOption(str, o.nVddIndex, strError)); },
           kVddHelp)
        ->trigger_on_parse();
    app.add_option_function<std::string>(
           "--erase-options",
           [&](const std::string& str) { shared(ParseEraseOptions(str, o.eraseFlags, strError)); },
           kEraseOptionsHelp)
        ->trigger_on_parse();
    app.add_option_function<std::string>(
           "--spi-status",
           [&](const std::string& str) {
               shared(ParseSpiStatusOption(str, o.bWpen, o.bBp1, o.bBp0, strError));
           },
           kSpiStatusHelp)
        ->trigger_on_parse();
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        bHelp = true;
        std::fputs(app.help().c_str(), stdout);
        return false;
    } catch (const CLI::ParseError& e) {
        // A value of the shared options is refused in zelkor-cli's words.
        const std::string strWhat = e.what();
        if (strError.empty() || strWhat.find(strError) == std::string::npos)
            strError = strWhat;
        return false;
    }
    o.pCommand = FindOperation(o.strCommand);
    if (!o.pCommand || o.pCommand->nBatchPlace == 0) {
        o.pCommand = nullptr;
        strError = "'" + o.strCommand + "' is not a batch command (" + BatchOperationNames(", ") + ")";
        return false;
    }
    std::vector<std::string> candidates;
    o.nChip = MatchChip(strChip, candidates);
    if (o.nChip < 0) {
        strError = "'" + strChip + "' is not a chip of the catalogue";
        return false;
    }
    size_t nFrom = 0;
    for (;;) {
        const size_t nComma = strPorts.find(',', nFrom);
        o.ports.push_back(
            strPorts.substr(nFrom, nComma == std::string::npos ? std::string::npos : nComma - nFrom));
        if (nComma == std::string::npos)
            break;
        nFrom = nComma + 1;
    }
    if (CZelkorDlg::HasLineBreak(o.strHexPath)) {
        strError = "--hex: a HEX file name with a line break cannot be used";
        return false;
    }
    if (o.pCommand->bNeedsHex && o.strHexPath.empty()) {
        strError = o.strCommand + " needs a HEX file (--hex FILE)";
        return false;
    }
    if (!strSerial.empty()) {
        if (o.pCommand->op != EOperation::kProgram) {
            strError = "--serial goes with program only";
            return false;
        }
        if (!ParseSerialOption(strSerial, o.serial, strError))
            return false;
        o.bSerial = true;
    }
    if (o.bContinuous && !IsPic16(ChipRow(o.nChip).nAlgorithm)) {
        strError = std::string(
                       "--continuous needs a chip whose seating the programmer reports (PIC12/PIC16), not ") +
                   ChipRow(o.nChip).pszName;
        return false;
    }
    return true;
}
