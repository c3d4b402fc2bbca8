/*
 * Turns the parsed command line of a batch into checked settings, and writes the batch's help
 * text. AddBatchArguments binds the batch's own options to the batch part of CCliOptions; once
 * they are parsed, BatchOptionsFrom combines them with the options shared by other commands and
 * stops at the first fault. It only splits the port list: ParseEntries in cli/Batch.cpp later
 * passes each piece to ParsePortEntry, so a bad port is reported after faults in the other
 * options. Failures come back as false with the message in strError, which RunBatch prints as a
 * usage error.
 */
#include "cli/BatchOptions.h"

#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "cli/ChipMatch.h"
#include "cli/OptionTable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>

// Anything but "sim" or "sim:..." is taken as a port name without further checks, so "simulator"
// is a port name too. On false, entry may already hold the faults read before the bad one.
bool ParsePortEntry(const std::string& strOption, CBatchPortEntry& entry, std::string& strError) {
    entry = CBatchPortEntry();
    if (strOption != "sim" && strOption.rfind("sim:", 0) != 0) {
        entry.strName = strOption;
        // The comma expression stores the message and yields false, so an empty name fails and any
        // other succeeds at once.
        return !strOption.empty() || (strError = "an empty port in the list", false);
    }
    entry.bSim = true;
    entry.strName = "sim";
    // Faults start after the four characters of "sim:". Plain "sim" has length 3, so the loop is
    // skipped and no fault is set; "sim:" has length 4, so it runs once with an empty fault, which
    // is rejected, as is a trailing colon.
    size_t nFrom = 4;
    // One turn per colon-separated fault. Cell addresses add up over repeated keys, so
    // "sim:stuck=0x10:stuck=0x11" marks two cells, while a repeated single-valued key keeps its
    // last number.
    while (nFrom <= strOption.size()) {
        // Without a further colon find gives npos, which min cuts to the length; nFrom then
        // becomes length + 1 and ends the loop.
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
            // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10. An empty,
            // non-numeric or too large value throws and is caught below.
            nValue = std::stoull(strValue, &nUsed, 0);
            // stoull stops at the first character it cannot use, so "12x" gives 12 with nUsed 2 of
            // 3 and is refused here.
            bNumber = nUsed == strValue.size();
        } catch (...) {
            bNumber = false;
        }
        auto bad = [&] {
            strError = "port '" + strOption + "': '" + strFault + "' is not a simulator fault";
            return false;
        };
        // The one fault without a number, so it must be tested before bNumber. "not-seated=1" gets
        // past both tests, matches no key and ends as a bad fault.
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

// The options keep references into o.batch, so o must outlive the parse by command. BatchUsage
// calls this as well, which keeps the help in step with what is accepted.
void AddBatchArguments(CLI::App& command, CCliOptions& o) {
    CBatchArguments& b = o.batch;
    command.set_help_flag(); // zelkor-cli's own -h, --help
    // Required, so that the name of an operation after "batch" is its job, not a second command.
    command.add_option("JOB", b.strJob, BatchOperationNames(" or "))->required();
    command.add_option("--repeat", b.nRepeat, "N sets of chips (N units per port) without waiting for Enter")
        ->type_name("N");
    command.add_flag("--continuous", b.bContinuous,
                     "every port goes on by itself: a chip seated starts a unit (PIC12/PIC16 only)");
    command
        .add_option("--serial", b.strSerial,
                    "a serial number per unit (FORMAT le16, be16, le32, be32, ascii:N, bcd:N)")
        ->type_name("ADDR:START[:STEP[:FORMAT]]");
    command.add_flag("--serial-reset", b.bSerialReset,
                     "start at the START of --serial, not at the counter file's next number");
    command
        .add_option("--serial-file", b.strSerialFile,
                    "the counter of serial numbers (default zelkor-serial.txt)")
        ->type_name("FILE");
    command
        .add_option("--log", b.strLogPath, "the audit log, one JSON line per unit (default zelkor-batch.log)")
        ->type_name("FILE");
}

namespace {

// The options of every command that a batch cannot honour: its boxes are all answered OK, it keeps
// no settings file, and a simulator's faults go with its port. The first one given, or "".
std::string OptionBatchRefuses(const CCliOptions& o) {
    // A default-constructed set of faults is the yardstick for fields whose default need not be
    // zero. A fault option added to CSimFaults has to be added to this test too, or batch would
    // silently ignore it.
    const CSimFaults none;
    const CSimFaults& f = o.simFaults;
    const bool bFaults = f.bNotSeated != none.bNotSeated || f.byFirmwareCode != none.byFirmwareCode ||
                         f.bWrongSetupSum || f.nDoubleSumAt || f.nDoubleDoneAt || f.nSilentFromByte ||
                         f.nErrorOnChunk || f.nErrorInReadAt || f.byErrorCode != none.byErrorCode ||
                         !f.stuckCells.empty() || !f.weakAtVddMin.empty() || !f.weakAtVddMax.empty() ||
                         f.bBadReadChecksum || f.dGarbageRate != 0.0 || f.nGarbageSeed != none.nGarbageSeed;
    const struct {
        bool bGiven;
        const char* pszWhy;
    } refused[] = {
        {o.nAnswer == 2, "--no: batch answers OK to every box"},
        {!o.strTracePath.empty(), "--trace: it traces one port, use it without batch"},
        {o.bOpenReport, "--open goes with read only"},
        {!o.strSettingsPath.empty() || o.bSaveSettings,
         "--settings: batch reads and writes no settings file"},
        {o.bSimPty, "--sim-pty: batch runs its simulators in-process"},
        {bFaults, "the simulator's faults go with each port: -p sim:FAULT=N:..."},
    };
    // Table order decides which message appears when several refused options are given.
    for (const auto& r : refused)
        if (r.bGiven)
            return r.pszWhy;
    return std::string();
}

// Empty pieces are kept on purpose: "COM1,,COM2" gives three entries, and ParsePortEntry then
// reports the empty one instead of it vanishing unnoticed. Blanks are not trimmed.
std::vector<std::string> SplitPorts(const std::string& strPorts) {
    std::vector<std::string> ports;
    size_t nFrom = 0;
    for (;;) {
        const size_t nComma = strPorts.find(',', nFrom);
        ports.push_back(
            strPorts.substr(nFrom, nComma == std::string::npos ? std::string::npos : nComma - nFrom));
        if (nComma == std::string::npos)
            return ports;
        nFrom = nComma + 1;
    }
}

// The serial numbers and the continuous mode, which depend on the job and the chip.
bool CheckSerialAndContinuous(const CBatchArguments& b, CBatchOptions& o, std::string& strError) {
    // o.pCommand and o.nChip must already be set, since both checks below read them.
    if (!b.strSerial.empty()) {
        if (o.pCommand->op != EOperation::kProgram) {
            strError = "--serial goes with program only";
            return false;
        }
        if (!ParseSerialOption(b.strSerial, o.serial, strError))
            return false;
        // Set only after the text parsed, because RunBatch loads the counter file and places
        // numbers in the image on the strength of this flag.
        o.bSerial = true;
    } else if (b.bSerialReset) {
        strError = "--serial-reset goes with --serial";
        return false;
    }
    if (o.bContinuous && !ChipRow(o.nChip).Traits().bSeatCheck) {
        strError = std::string(
                       "--continuous needs a chip whose seating the programmer reports (PIC12/PIC16), not ") +
                   ChipRow(o.nChip).pszName;
        return false;
    }
    return true;
}

} // namespace

// The order of checks matters: the job comes first because later ones read o.pCommand, and the
// chip number is known to be non-negative before ChipRow is asked for it. On false, o is only
// partly filled and must not be used.
bool BatchOptionsFrom(const CCliOptions& cli, CBatchOptions& o, std::string& strError) {
    const CBatchArguments& b = cli.batch;
    o = CBatchOptions();
    o.strCommand = b.strJob;
    o.pCommand = FindOperation(b.strJob);
    // An operation that exists but has batch place 0 is refused with the same message as an
    // unknown name, and the pointer is cleared so that o never names a job batch cannot run.
    if (!o.pCommand || o.pCommand->nBatchPlace == 0) {
        o.pCommand = nullptr;
        strError = "'" + b.strJob + "' is not a batch command (" + BatchOperationNames(", ") + ")";
        return false;
    }
    // This also empties strError when nothing is refused, so text left by the caller does not
    // count as a failure.
    strError = OptionBatchRefuses(cli);
    if (!strError.empty())
        return false;
    if (cli.strPort.empty() || cli.nChip < 0) {
        strError = "batch needs the ports and the chip (--port PORT[,PORT...] --chip CHIP)";
        return false;
    }
    o.ports = SplitPorts(cli.strPort);
    o.nChip = cli.nChip;
    o.strHexPath = cli.strHexPath;
    if (o.pCommand->bNeedsHex && o.strHexPath.empty()) {
        strError = o.strCommand + " needs a HEX file (--hex FILE)";
        return false;
    }
    // -1 passes and becomes 0 below, so o.nRepeat ends up as 0 or as a count from 1; an explicit 0
    // is an error.
    if (b.nRepeat == 0 || b.nRepeat < -1) {
        strError = "option '--repeat': " + std::to_string(b.nRepeat) + " is not a number of sets from 1";
        return false;
    }
    o.nRepeat = std::max(b.nRepeat, 0);
    o.bContinuous = b.bContinuous;
    o.bSerialReset = b.bSerialReset;
    o.strSerialFile = b.strSerialFile;
    o.strLogPath = b.strLogPath;
    o.bSimPaced = cli.bSimPaced;
    o.nSimProgramMicros = cli.nSimProgramMicros;
    o.strSimStatePrefix = cli.strSimState;
    o.strRecordPrefix = cli.strRecordPath;
    o.nVddIndex = cli.nVddIndex;
    for (int i = 0; i < 9; ++i)
        o.eraseFlags[i] = cli.eraseFlags[i];
    o.bWpen = cli.bWpen;
    o.bBp1 = cli.bBp1;
    o.bBp0 = cli.bBp0;
    o.nVerbosity = cli.nVerbosity;
    // Runs last because it needs the job, the chip and the continuous flag already copied into o.
    return CheckSerialAndContinuous(b, o, strError);
}

std::string BatchUsage() {
    // A throwaway command that is never parsed: it exists so that the names, type names and
    // descriptions can be read back from the real option definitions.
    CCliOptions o;
    CLI::App command("", "zelkor-cli batch");
    AddBatchArguments(command, o);
    std::string strText =
        "usage: zelkor-cli batch -p PORT[,PORT...] -c CHIP [-f FILE] [options] JOB\n"
        "\n"
        "The same operation on several programmers at once, with serial numbers and an audit log.\n"
        "JOB: " +
        BatchOperationNames(" or ") +
        ".\n"
        "\n"
        "Options of batch:\n";
    // The help flag was removed in AddBatchArguments, so it does not turn up in this list.
    for (const CLI::Option* pOption : command.get_options()) {
        // JOB is positional and already stands in the text above; it also has no long name for
        // front() to return.
        if (pOption->get_positional())
            continue;
        // Each option listed here needs a long name, as front() on an empty list is undefined.
        std::string strName = "  --" + pOption->get_lnames().front();
        // Flags take no value and have a maximum of 0, so "--serial-reset" stands alone while
        // "--repeat" is followed by its type name, "N".
        if (pOption->get_items_expected_max() > 0)
            strName += " " + pOption->get_type_name();
        strText += strName + "\n      " + pOption->get_description() + "\n";
    }
    return strText +
           "\n"
           "Options of every command that batch takes, before or after JOB (zelkor-cli --help):\n"
           "  -p, --port        PORT[,PORT...]: COM1..COM4, device paths, serial servers (net:HOST:PORT,\n"
           "                    rfc2217://HOST:PORT), or sim (sim:FAULT=N:... for a simulator with faults:\n"
           "                    silent-from, error-on-chunk, error-code, stuck, weak-min, weak-max,\n"
           "                    not-seated, double-sum, double-done)\n"
           "  -c, --chip, -f, --hex, --vdd, --erase-options, --spi-status, --lang, --no-settings\n"
           "  -y, --yes         every box is answered OK in any case\n"
           "  -q, --quiet       only the units that did not pass, no summary\n"
           "  -v, --verbose     as without it: each unit's line and the summary\n"
           "  --sim-paced, --sim-program-us\n"
           "  --sim-state PREFIX  at the end each simulator's chip memory goes to PREFIX<N>.hex (N from 1)\n"
           "\n"
           "Exit status: 0 every unit passed, 1 a unit failed, 2 usage error, 3 no port opened,\n"
           "129/130/143 interrupted by SIGHUP / SIGINT / SIGTERM.\n";
}
