#include "cli/CliMain.h"

#include "app/SessionRecord.h"
#include "app/Translate.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "cli/Batch.h"
#include "cli/BatchOptions.h"
#include "cli/ChipMatch.h"
#include "cli/ChipOperation.h"
#include "cli/ConsoleHost.h"
#include "cli/Decode.h"
#include "cli/FileErrors.h"
#include "cli/HexImage.h"
#include "cli/HexListing.h"
#include "cli/Options.h"
#include "cli/PortFailure.h"
#include "cli/ReadOutput.h"
#include "cli/Replay.h"
#include "cli/SimPort.h"
#include "platform/Directory.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/SerialDevices.h"
#include "platform/SerialPort.h"
#include "platform/Signals.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#ifdef _WIN32
#include "platform/win32/Text.h"

#include <io.h>
#define isatty _isatty
#define STDIN_FILENO 0
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoPort = 3;
constexpr int kExitNoResponse = 4;
constexpr int kExitCancelled = 5;

int UsageError(const std::string& strMessage) {
    std::fprintf(stderr, "zelkor-cli: %s\n", strMessage.c_str());
    return kExitUsage;
}

// The catalogue's rows whose names contain strPattern; exit 1 when there is none, as for every
// command that finds nothing.
int ListChips(const std::string& strPattern) {
    std::printf("index\tname\tfamily\tprogram cells\tdata bytes\n");
    int nListed = 0;
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& row = ChipRow(i);
        if (!strPattern.empty() && !ChipNameContains(row.pszName, strPattern))
            continue;
        std::printf("%d\t%s\t%s\t%u\t%u\n", i, row.pszName, FamilyName(row.nAlgorithm),
                    static_cast<unsigned>(row.nProgSize), static_cast<unsigned>(row.nDataSize));
        ++nListed;
    }
    std::fflush(stdout);
    if (nListed > 0)
        return kExitDone;
    std::fprintf(stderr, "zelkor-cli: no chip of the catalogue has '%s' in its name\n", strPattern.c_str());
    return kExitFailed;
}

// ports: the serial devices in columns after a header line; "-" where nothing is known. A column of
// hardware ids stands before the access where the system gives them (Windows). Exit 1 when there
// is none. ZELKOR_DEVICE_ROOT, when set, is a tree that stands in for / (for tests).
int ListPorts() {
    const char* pszRoot = std::getenv("ZELKOR_DEVICE_ROOT");
    const std::vector<CSerialDeviceInfo> devices = ListSerialDevices(pszRoot ? pszRoot : "");
    const bool bIds = std::any_of(devices.begin(), devices.end(), [](const CSerialDeviceInfo& device) {
        return !device.strHardwareId.empty();
    });
    std::vector<std::vector<std::string>> rows = {{"device", "target", "vendor", "model"}};
    if (bIds)
        rows[0].push_back("hardware id");
    rows[0].push_back("access");
    for (const CSerialDeviceInfo& device : devices) {
        auto orDash = [](const std::string& str) { return str.empty() ? std::string("-") : str; };
        rows.push_back(
            {device.strPath, orDash(device.strTarget), orDash(device.strVendor), orDash(device.strModel)});
        if (bIds)
            rows.back().push_back(orDash(device.strHardwareId));
        rows.back().push_back(device.bAccessible ? "yes" : "no");
    }
    const size_t nColumns = rows[0].size();
    std::vector<size_t> widths(nColumns);
    for (const auto& row : rows)
        for (size_t i = 0; i < nColumns; ++i)
            widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : rows) {
        std::string strLine;
        for (size_t i = 0; i < nColumns; ++i)
            strLine += i + 1 < nColumns ? row[i] + std::string(widths[i] - row[i].size() + 2, ' ') : row[i];
        std::printf("%s\n", strLine.c_str());
    }
    std::fflush(stdout);
    if (rows.size() > 1)
        return kExitDone;
    std::fprintf(stderr, "zelkor-cli: no serial device found\n");
    return kExitFailed;
}

// Why the port did not open, before the window's box on stdout.
void ReportPortFailure(const CZelkorDlg& dlg) {
    const std::string strLine = PortFailureLine(dlg);
    if (!strLine.empty())
        std::fprintf(stderr, "zelkor-cli: %s\n", strLine.c_str());
}

// The chip and the HEX file the operation takes from the settings file because the command line
// named none: one line in every run, so that nothing is acted on unseen.
void NameSettingsTaken(const CCliOptions& o, CZelkorDlg& dlg) {
    const bool bChip = o.nChip < 0 && dlg.m_nChipIndex < kChipCount;
    const bool bHex =
        o.strHexPath.empty() && o.pOperation && o.pOperation->bNeedsHex && !dlg.HexPath().empty();
    if (!bChip && !bHex)
        return;
    std::string strWhat;
    if (bChip)
        strWhat = std::string("chip ") + ChipRow(dlg.m_nChipIndex).pszName;
    if (bHex)
        strWhat += (bChip ? " and HEX file " : "HEX file ") + dlg.HexPath();
    std::fprintf(stderr, "zelkor-cli: %s from %s\n", strWhat.c_str(),
                 o.strSettingsPath.empty() ? "./Zelkor.ini" : o.strSettingsPath.c_str());
}

// -v: what the port selection took from the settings file, before the options override it; a
// value that the command line replaces is not named.
void NameRestoredSettings(const CCliOptions& o, CZelkorDlg& dlg) {
    const std::string& strPort = o.strPort;
    if (dlg.m_bSettingsOff) {
        std::fprintf(stderr, "zelkor-cli: no settings file\n");
        return;
    }
    const std::string strPath = dlg.SettingsPath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(PathFromUtf8(strPath), ec))
        return; // not readable: the settings box has said so
    auto name = [&](const std::string& strWhat) {
        std::fprintf(stderr, "zelkor-cli: from %s: %s\n", strPath.c_str(), strWhat.c_str());
    };
    std::string strDevice;
    if (strPort.size() == 4 && strPort.compare(0, 3, "COM") == 0 &&
        dlg.m_mapPortDevices.count(strPort) == 0 && dlg.ReadPortSetting("com" + strPort.substr(3), strDevice))
        name(strPort + " is " + strDevice);
    if (!dlg.m_bPortOpen)
        return;
    std::string strValue;
    bool bAny = false;
    if (dlg.SettingsValue("ptype", strValue, 0)) {
        bAny = true;
        if (o.nChip < 0)
            name("chip " + strValue + " (" +
                 (dlg.m_nChipIndex < kChipCount ? ChipRow(dlg.m_nChipIndex).pszName : "no such chip") + ")");
    }
    if (dlg.SettingsValue("hex_pass", strValue, 0)) {
        bAny = true;
        if (o.strHexPath.empty())
            name("HEX file " + strValue);
    }
    if (!bAny)
        name("no chip, no HEX file");
}

// Exit status of a command from the outcome the engine recorded.
int ExitStatus(EOutcome nOutcome) {
    switch (nOutcome) {
    case EOutcome::kDone:
        return kExitDone;
    case EOutcome::kRefused:
        return kExitUsage;
    case EOutcome::kPortUnavailable:
        return kExitNoPort;
    case EOutcome::kNoResponse:
        return kExitNoResponse;
    case EOutcome::kCancelled:
        return kExitCancelled;
    default:
        return kExitFailed;
    }
}

// The session's settings from the command line.
CSessionSettings SessionSettings(const CCliOptions& o) {
    CSessionSettings settings;
    settings.nChip = o.nChip;
    settings.strHexPath = o.strHexPath;
    settings.nVddIndex = o.nVddIndex;
    settings.strPort = o.strPort;
    for (int i = 0; i < 9; ++i)
        settings.eraseFlags[i] = o.eraseFlags[i];
    settings.bWpen = o.bWpen;
    settings.bBp1 = o.bBp1;
    settings.bBp0 = o.bBp0;
    settings.answers = o.nAnswer == 1 ? EAnswers::kYes : o.nAnswer == 2 ? EAnswers::kNo : EAnswers::kAsk;
    settings.strSettingsPath = o.strSettingsPath;
    settings.bNoSettingsFile = o.bNoSettings;
    // Zelkor.ini in the current folder is only read unless the user asks for it to be kept.
    settings.bSettingsReadOnly = o.strSettingsPath.empty() && !o.bSaveSettings;
    settings.bNoEditor = !o.bOpenReport;
    settings.bOpenEditor = o.bOpenReport;
    return settings;
}

// check: the HEX check of the window and a listing of the file's records, no port opened.
int RunCheck(const CCliOptions& o) {
    const std::string strUnreadable = WhyNotReadable(o.strHexPath);
    if (!strUnreadable.empty()) {
        std::fprintf(stderr, "zelkor-cli: check failed: cannot read '%s': %s\n", o.strHexPath.c_str(),
                     strUnreadable.c_str());
        return kExitFailed;
    }
    CConsoleHost host(stdout, stderr, stdin, false, false);
    host.m_nVerbosity = o.nVerbosity;
    CZelkorDlg dlg(&host);
    CSessionSettings settings;
    settings.nChip = o.nChip;
    settings.strHexPath = o.strHexPath;
    settings.answers = EAnswers::kNo;
    dlg.ApplySettings(settings);
    const bool bChecked = dlg.CheckHexFile();
    bool bFits = bChecked;
    if (!dlg.HexText().Data() || dlg.HexText().Size() == 0) {
        bFits = false;
    } else {
        bFits = ListHexRecords(dlg, o.nVerbosity >= 0 ? stdout : nullptr) && bChecked;
    }
    dlg.ReleaseHexText();
    if (!bFits)
        std::fprintf(stderr, "zelkor-cli: check failed: %s does not fit %s\n", o.strHexPath.c_str(),
                     ChipRow(o.nChip).pszName);
    std::fflush(stdout);
    return bFits ? kExitDone : kExitFailed;
}

// The trace file of --trace, written in binary: the trace is the same bytes on every system.
// False when it cannot be written; *ppTrace stays null without --trace.
bool OpenTrace(const CCliOptions& o, std::FILE** ppTrace) {
    *ppTrace = nullptr;
    if (o.strTracePath.empty())
        return true;
#ifdef _WIN32
    *ppTrace = _wfopen(WideFromUtf8(o.strTracePath).c_str(), L"wb");
#else
    *ppTrace = std::fopen(o.strTracePath.c_str(), "wb");
#endif
    return *ppTrace != nullptr;
}

// The command line kept in a record: all but where the trace and the record go.
std::vector<std::string> ArgsToRecord(const std::vector<std::string>& args) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        if (strArg == "--record" || strArg == "--trace") {
            ++i;
            continue;
        }
        if (strArg.rfind("--record=", 0) == 0 || strArg.rfind("--trace=", 0) == 0)
            continue;
        kept.push_back(strArg);
    }
    return kept;
}

// What the console hears of the session: the byte trace and the bytes left over.
void HookHost(const CCliOptions& o, CConsoleHost& host, std::FILE* pTrace) {
    host.m_pTrace = pTrace ? pTrace : o.nVerbosity >= 2 ? stderr : nullptr;
    host.m_bNameLeftOver = o.nVerbosity >= 1;
    host.m_nMaxReports = o.nMaxReports;
    host.m_hexBytes = o.hexBytes;
    host.m_answers = o.answers;
}

std::string WithoutLineEnds(std::string strText) {
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

// The operation on the chip, once the port is selected and the options are applied: refused
// before anything is sent when it cannot run, else run, with one line naming how it ended.
int RunOperation(const CCliOptions& o, CZelkorDlg& dlg, CConsoleHost& host, const CHexImage& image,
                 const std::string& strTempReport) {
    const COperation& operation = *o.pOperation;
    if (operation.bNeedsHex && dlg.HexPath().empty())
        return UsageError(o.strCommand + " needs a HEX file (--hex FILE)");
    if (!dlg.IsAvailable(operation.op)) {
        // The window disables this button for the chip.
        return dlg.m_nChipIndex >= kChipCount
                   ? UsageError(o.strCommand + ": no chip chosen (--chip CHIP)")
                   : UsageError(o.strCommand + " is not available for " + ChipRow(dlg.m_nChipIndex).pszName);
    }
    if (o.bDecode && dlg.m_nChipIndex < kChipCount && !NoConfigTableReason(dlg.m_nChipIndex).empty())
        return UsageError("read --decode: " + NoConfigTableReason(dlg.m_nChipIndex));
    if (dlg.IsInterrupted())
        return kExitFailed;
    // An operation that will meet the window's box for a port that did not open is preceded by
    // why it did not.
    ReportPortFailure(dlg);
    COperationResult result;
    {
        const COperationBinding binding(dlg);
        result = dlg.Run(operation.op);
    }
    host.FlushCellReports();
    host.EndProgress();
    int nExit = ExitStatus(result.nOutcome);
    // A port that did not open: the cause is why, not the box that says so.
    if (result.nOutcome == EOutcome::kPortUnavailable && !PortFailureLine(dlg).empty())
        result.strText = PortFailureLine(dlg);
    // A cause that is one of many cell reports is told by the line that counts them all.
    std::string strCause = result.strText;
    if (!host.OperationReports().empty() && (strCause == WithoutLineEnds(host.m_strFirstReport) ||
                                             strCause == WithoutLineEnds(host.m_strLastReport)))
        strCause = host.OperationReports();
    // Ended by a signal, the exit status tells why; otherwise one line names the outcome and the
    // text of its cause.
    if (result.nOutcome != EOutcome::kDone && !dlg.IsInterrupted())
        std::fprintf(stderr, "zelkor-cli: %s %s%s%s\n", o.strCommand.c_str(), OutcomeWords(result.nOutcome),
                     strCause.empty() ? "" : ": ", strCause.c_str());
    if (o.IsOperation(EOperation::kRead) && nExit == kExitDone && !dlg.IsInterrupted())
        nExit = FinishRead(o, dlg, image, strTempReport);
    if (!strTempReport.empty()) {
        std::error_code ec;
        std::filesystem::remove(PathFromUtf8(strTempReport),
                                ec); // a read that did not complete, or the image's
    }
    return nExit;
}

// One engine on the port given, as the window starts on a port click, for one operation.
int RunOnPort(const CCliOptions& o, std::FILE* pTrace, CCliSimPort& simPort, CSessionRecorder* pRecorder,
              const CSerialLink::PortFactory& fnPort, int& nTraceError) {
    // A box waits for the terminal before it reads an answer: no typed line may sit in a buffer
    // that the wait does not see.
    if (isatty(STDIN_FILENO) == 1)
        std::setvbuf(stdin, nullptr, _IONBF, 0);
    // With read -o - standard output is the report's: the texts and boxes go to standard error.
    CConsoleHost host(o.bOutStdout ? stderr : stdout, stderr, stdin, isatty(STDIN_FILENO) == 1,
                      isatty(STDERR_FILENO) == 1);
    host.m_nVerbosity = o.nVerbosity;
    CZelkorDlg dlg(&host);
    HookHost(o, host, pTrace);
    host.m_pRecorder = pRecorder;
    CHexImage image;
    if (o.IsOperation(EOperation::kRead) && (o.bHexFormat || o.bDecode))
        host.m_pReadImage = &image;
    // Ctrl+C and kill end the operation at its next reply wait; the end below runs as usual.
    host.m_pInterrupt = &dlg.InterruptEvent();
    RouteStopSignals(&dlg.InterruptEvent());

    CSessionSettings settings = SessionSettings(o);
    const std::string strTempReport = TempReportPath(o, dlg.m_szAppDir);
    if (!strTempReport.empty()) {
        settings.strReportTarget = strTempReport;
        settings.bNoEditor = true;
    }
    // A chip given is chosen before the port, as if the user had picked it first, so that a
    // settings file without a chip brings no question.
    CSessionSettings chipFirst = settings;
    chipFirst.strHexPath.clear();
    chipFirst.nVddIndex = -1;
    // Start as the window does, on the port given: the settings are saved and read back as on a
    // port click. "sim" is a port name like the others, mapped to the simulator's terminal.
    if (o.IsSim()) {
        chipFirst.portDevices[o.strPort] = simPort.DevicePath();
        chipFirst.fnPortFactory = simPort.InProcessPortFactory();
    } else if (fnPort) {
        chipFirst.portDevices[o.strPort] = o.strPort;
        chipFirst.fnPortFactory = fnPort;
    }
    dlg.ApplySettings(chipFirst);
    dlg.SelectPort(o.strPort);
    if (o.nVerbosity >= 1)
        NameRestoredSettings(o, dlg);
    // The options over what the settings restored.
    dlg.ApplySettings(settings);
    NameSettingsTaken(o, dlg);

    int nExit = RunOperation(o, dlg, host, image, strTempReport);
    // A HEX file given that cannot be read is not kept for the next run: with the edit empty, the
    // stored path stays as it was.
    std::error_code ec;
    if (!o.strHexPath.empty() && (!std::filesystem::is_regular_file(PathFromUtf8(o.strHexPath), ec) ||
                                  !std::ifstream(PathFromUtf8(o.strHexPath), std::ios::binary)))
        dlg.SetHexPath("");
    // End as the window ends: the settings are saved and the link stopped.
    dlg.OnDestroy();
    // A save asked for that failed is told even with -q, where its box is not shown, and fails a run
    // that otherwise passed.
    if ((o.bSaveSettings || !o.strSettingsPath.empty()) && dlg.m_nSettingsFailures > 0) {
        std::fprintf(stderr, "zelkor-cli: cannot read or write the settings file '%s'\n",
                     dlg.SettingsPath().c_str());
        if (o.bSaveSettings && nExit == kExitDone)
            nExit = kExitFailed;
    }
    std::string strError;
    if (o.IsSim() && !simPort.Stop(strError)) {
        std::fprintf(stderr, "zelkor-cli: %s\n", strError.c_str());
        nExit = kExitFailed;
    }
    // Ended by a signal: the shell's status for it, whatever the operation got to.
    if (dlg.IsInterrupted() && CaughtStopSignal() != 0)
        nExit = 128 + CaughtStopSignal();
    // Everything written is out before the routing ends: a closed console's handler lets the
    // process end then. The trace first, so that a failure keeps its cause.
    if (pTrace && std::fflush(pTrace) != 0 && host.m_nTraceError == 0)
        host.m_nTraceError = errno;
    nTraceError = host.m_nTraceError;
    std::fflush(nullptr);
    RouteStopSignals(nullptr);
    return nExit;
}

// A trace that could not be written whole says so: the run does not pass for a complete one.
// nError is the errno of the first write that failed during the run, 0 for none.
bool CloseTrace(const CCliOptions& o, std::FILE* pTrace, int nError) {
    const bool bFlushed = std::fflush(pTrace) == 0;
    if (!bFlushed && nError == 0)
        nError = errno;
    const bool bWritten = bFlushed && !std::ferror(pTrace);
    const bool bClosed = std::fclose(pTrace) == 0;
    if (!bClosed && nError == 0)
        nError = errno;
    if (bWritten && bClosed && nError == 0)
        return true;
    std::fprintf(stderr, "zelkor-cli: cannot write the trace file '%s': %s\n", o.strTracePath.c_str(),
                 nError != 0 ? std::strerror(nError) : "write error");
    return false;
}

} // namespace

// A chip operation: the trace, the record and the simulator around the engine on its port.
int RunChipOperation(const CCliOptions& o, const CSerialLink::PortFactory& fnPort) {
    // A read whose file cannot be made says so before the chip is read for nothing.
    if (o.IsOperation(EOperation::kRead) && !o.strOutPath.empty() && !o.bOutStdout &&
        !IsStreamTarget(o.strOutPath)) {
        const std::string strWhy = WhyNotWritable(o.strOutPath);
        if (!strWhy.empty()) {
            std::fprintf(stderr, "zelkor-cli: read: cannot write '%s': %s\n", o.strOutPath.c_str(),
                         strWhy.c_str());
            return kExitFailed;
        }
    }
    std::FILE* pTrace = nullptr;
    if (!OpenTrace(o, &pTrace))
        return UsageError("cannot write the trace file '" + o.strTracePath + "'");
    CSessionRecorder recorder;
    if (!o.strRecordPath.empty() && !recorder.Open(o.strRecordPath, ArgsToRecord(o.args))) {
        if (pTrace)
            std::fclose(pTrace);
        return UsageError("cannot write the record file '" + o.strRecordPath + "'");
    }
    CCliSimPort simPort;
    std::string strError;
    if (o.IsSim() && !simPort.Start(o, o.nChip, strError)) {
        if (pTrace)
            std::fclose(pTrace);
        // The built-in simulator is the port: one that does not start is a port that does not open.
        std::fprintf(stderr, "zelkor-cli: %s: %s\n", o.strPort.c_str(), strError.c_str());
        return kExitNoPort;
    }
    int nTraceError = 0;
    int nExit = RunOnPort(o, pTrace, simPort, recorder.IsOpen() ? &recorder : nullptr, fnPort, nTraceError);
    if (pTrace && !CloseTrace(o, pTrace, nTraceError) && nExit == kExitDone)
        nExit = kExitFailed;
    std::fflush(stdout);
    return nExit;
}

int RunCli(const std::vector<std::string>& args) {
    CCliOptions o;
    std::string strError;
    if (!ParseCliOptions(args, o, strError)) {
        if (o.strCommand == "batch") {
            std::fprintf(stderr, "zelkor-cli batch: %s\n", strError.c_str());
            return kExitUsage;
        }
        return UsageError(strError + "; try 'zelkor-cli --help'");
    }
    o.args = args;
    // The engine's texts in the language asked for; this program's own lines stay English.
    if (!UseLanguage(o.strLang.empty() ? LanguageOfEnvironment() : o.strLang) && !o.strLang.empty())
        std::fprintf(stderr,
                     "zelkor-cli: no catalogue of the English texts (zelkor.mo) found: texts stay Russian\n");
    if (o.bHelp) {
        std::fputs(o.command == ECliCommand::kBatch ? BatchUsage().c_str() : CliUsage().c_str(), stdout);
        return kExitDone;
    }
    if (o.bVersion) {
        std::printf("zelkor-cli %s\n", ZELKOR_VERSION);
        return kExitDone;
    }
    switch (o.command) {
    case ECliCommand::kChips:
        return ListChips(o.strPattern);
    case ECliCommand::kPorts:
        return ListPorts();
    case ECliCommand::kCheck:
        return RunCheck(o);
    case ECliCommand::kDecode:
        return RunDecode(o);
    case ECliCommand::kBatch:
        return RunBatch(o);
    case ECliCommand::kReplay:
        return RunReplay(o.ownArgs);
    default:
        return RunChipOperation(o, {});
    }
}
