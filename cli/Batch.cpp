#include "cli/Batch.h"

#include "app/Operations.h"
#include "app/SessionHost.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "cli/BatchLog.h"
#include "cli/BatchSerial.h"
#include "cli/ChipMatch.h"
#include "cli/Options.h"
#include "cli/Sha256.h"
#include "cli/SimPort.h"
#include "hex/HexAddressMap.h"
#include "platform/Files.h"
#include "platform/Signals.h"
#include "platform/Sync.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoPort = 3;

struct CBatchOptions {
    std::string strCommand;
    const COperation* pCommand = nullptr;
    std::vector<std::string> ports;
    int nChip = -1;
    std::string strHexPath;
    int nRepeat = 0;
    bool bContinuous = false;
    bool bSerial = false;
    CSerialNumbering serial;
    std::string strSerialFile = "zelkor-serial.txt";
    std::string strLogPath = "zelkor-batch.log";
    bool bSimPaced = false;
    int nSimProgramMicros = -1;
    std::string strSimStatePrefix; // each simulator's chip saved at the end to <prefix><N>.hex
    // As zelkor-cli takes them: the Vdd level of verify and blank, the PIC18F areas of erase-pm,
    // the STATUS bits of an SPI EEPROM.
    int nVddIndex = -1;
    int eraseFlags[9] = {};
    int bWpen = 0, bBp1 = 0, bBp0 = 0;
};

// A port of the list: a device or port name, or "sim" with faults of its own after colons
// (sim:silent-from=400:error-code=5).
struct CBatchPortEntry {
    std::string strName;
    bool bSim = false;
    CSimFaults faults;
};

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

int UsageError(const std::string& strMessage) {
    std::fprintf(stderr, "zelkor-cli batch: %s\n", strMessage.c_str());
    return kExitUsage;
}

// The per-port lines on a terminal, redrawn in place, and the lines printed above them.
class CBatchDisplay {
public:
    CBatchDisplay(size_t nPorts, bool bTerminal) : m_lines(nPorts), m_bTerminal(bTerminal) {}

    void Update(size_t nPort, const std::string& strText) {
        // One terminal row each, or moving up over them would miss: line breaks become spaces,
        // and the line is cut to the width of a narrow terminal (UTF-8 counted by characters).
        std::string strLine;
        size_t nChars = 0;
        for (char ch : strText) {
            if (ch == '\n' || ch == '\r' || ch == '\t')
                ch = ' ';
            if (ch == ' ' && !strLine.empty() && strLine.back() == ' ')
                continue;
            const bool bStartsChar = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            if (bStartsChar && ++nChars > kMaxColumns)
                break;
            strLine += ch;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lines[nPort] == strLine)
            return;
        m_lines[nPort] = strLine;
        Redraw();
    }
    // A line of its own on standard output, above the progress lines.
    void Print(const std::string& strLine, std::FILE* pTo = stdout) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Erase();
        std::fprintf(pTo, "%s\n", strLine.c_str());
        std::fflush(pTo);
        Redraw();
    }
    void Finish() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bTerminal = false;
        m_nDrawn = 0;
    }

private:
    static constexpr size_t kMaxColumns = 79;

    void Erase() {
        if (m_bTerminal && m_nDrawn > 0) {
            std::fprintf(stderr, "\033[%dA\r\033[J", m_nDrawn);
            m_nDrawn = 0;
        }
    }
    void Redraw() {
        if (!m_bTerminal)
            return;
        if (m_nDrawn > 0)
            std::fprintf(stderr, "\033[%dA", m_nDrawn);
        for (const std::string& strLine : m_lines)
            std::fprintf(stderr, "\r\033[K%s\n", strLine.c_str());
        m_nDrawn = static_cast<int>(m_lines.size());
        std::fflush(stderr);
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    bool m_bTerminal;
    int m_nDrawn = 0;
};

// The window of one port's engine: every box is answered with OK (the batch was told what to
// do), texts are kept for the unit's record, progress goes to the port's line.
class CBatchHost : public CSessionHost {
public:
    CBatchHost(CBatchDisplay& display, size_t nPort, std::string strLabel)
        : m_display(display), m_nPort(nPort), m_strLabel(std::move(strLabel)) {}

    void BeginUnit() {
        m_strLastStatus.clear();
        m_nPercent = -1;
    }
    void ShowLine(const std::string& strState) { m_display.Update(m_nPort, m_strLabel + "  " + strState); }

    int ShowMessageBox(const std::string&, unsigned) override {
        return m_pInterrupt && m_pInterrupt->IsSet() ? kAnswerCancel : kAnswerOk;
    }
    void ShowStatusText(const std::string& strText) override {
        m_strLastStatus = strText;
        ShowLine(strText);
    }
    void ClearStatusText() override {}
    void SetProgressRange(int nMin, int nMax) override {
        m_nMin = nMin;
        m_nMax = nMax;
    }
    void SetProgressPos(int nPos) override {
        const int nSpan = m_nMax - m_nMin;
        int nPercent = nSpan > 0 ? static_cast<int>(static_cast<long long>(nPos - m_nMin) * 100 / nSpan) : 0;
        nPercent = std::clamp(nPercent, 0, 100);
        if (nPercent == m_nPercent)
            return;
        m_nPercent = nPercent;
        ShowLine(m_strLastStatus + " " + std::to_string(nPercent) + "%");
    }
    // The dialogs close with OK on what the options ticked (CSessionHost).
    void ExitApplication(int nCode) override { std::exit(nCode); }

    std::string m_strLastStatus;
    CEvent* m_pInterrupt = nullptr;

private:
    CBatchDisplay& m_display;
    size_t m_nPort;
    std::string m_strLabel;
    int m_nMin = 0, m_nMax = 100, m_nPercent = -1;
};

struct CBatchPort {
    size_t nIndex = 0;
    CBatchPortEntry entry;
    std::string strLabel; // as in the log: the name, "sim#N" for simulators
    std::unique_ptr<CCliSimPort> pSim;
    std::unique_ptr<CBatchHost> pHost;
    std::unique_ptr<CZelkorDlg> pDlg;
    bool bOpen = false;
    int nUnits = 0, nPassed = 0, nFailed = 0;
    // The unit in work: its serial number and the bytes that carry it, the file's digest.
    bool bHasSerial = false;
    uint64_t nSerial = 0;
    std::map<uint32_t, BYTE> serialBytes;
    std::string strSerialError; // why the number cannot be written (it does not fit the format)
    std::string strHexSha256;
};

class CBatchRun {
public:
    CBatchRun(const CBatchOptions& options, CBatchDisplay& display) : m_o(options), m_display(display) {}

    const CBatchOptions& m_o;
    CBatchDisplay& m_display;
    std::vector<std::unique_ptr<CBatchPort>> m_ports;
    CSerialCounter m_counter;
    std::string m_strSerialFile; // absolute, as the log names it
    CEvent m_evStop{false, true};
    std::atomic<bool> m_bBroken{false}; // the log or the counter could not be written
    std::mutex m_recordMutex;

    // The engine hands the HEX text it read to this before streaming it.
    static void PatchText(void* pContext, std::string& strText) {
        auto* pPort = static_cast<CBatchPort*>(pContext);
        if (pPort->strHexSha256.empty())
            pPort->strHexSha256 = Sha256Hex(strText);
        if (!pPort->serialBytes.empty())
            PatchHexText(strText, pPort->serialBytes);
    }

    bool OpenPort(CBatchPort& port, std::string& strError) {
        auto pHost = std::make_unique<CBatchHost>(m_display, port.nIndex, port.strLabel);
        if (port.entry.bSim) {
            CCliOptions simOptions;
            simOptions.bSimPaced = m_o.bSimPaced;
            simOptions.nSimProgramMicros = m_o.nSimProgramMicros;
            simOptions.simFaults = port.entry.faults;
            port.pSim = std::make_unique<CCliSimPort>();
            if (!port.pSim->Start(simOptions, m_o.nChip, strError))
                return false;
        }
        auto pDlg = std::make_unique<CZelkorDlg>(pHost.get());
        CZelkorDlg& dlg = *pDlg;
        pHost->m_pInterrupt = &dlg.m_hInterruptEvent;
        // COM1..COM4 go where the com keys of Zelkor.ini point them, as in the window; beyond that
        // the engines neither read nor write the settings file, which they would all share.
        if (!port.entry.bSim)
            dlg.m_mapPortDevices[port.entry.strName] = dlg.ResolvePortDevice(port.entry.strName);
        dlg.m_bSettingsOff = true;
        dlg.m_pfnStartEditor = [](const std::string&) { return false; };
        dlg.m_pfnPatchHexText = &CBatchRun::PatchText;
        dlg.m_pPatchHexContext = &port;
        CSessionSettings settings;
        settings.nChip = m_o.nChip;
        settings.answers = EAnswers::kYes;
        for (int i = 0; i < 9; ++i)
            settings.eraseFlags[i] = m_o.eraseFlags[i];
        settings.bWpen = m_o.bWpen;
        settings.bBp1 = m_o.bBp1;
        settings.bBp0 = m_o.bBp0;
        dlg.ApplySettings(settings);
        if (port.pSim) {
            dlg.m_mapPortDevices[port.entry.strName] = port.pSim->DevicePath();
            if (CCliSimPort::PortFactory fnFactory = port.pSim->InProcessPortFactory())
                dlg.m_link.SetPortFactory(std::move(fnFactory));
        }
        dlg.SelectPort(port.entry.strName);
        settings.strHexPath = m_o.strHexPath;
        settings.nVddIndex = m_o.nVddIndex;
        dlg.ApplySettings(settings);
        port.bOpen = dlg.m_bPortOpen != 0;
        if (!port.bOpen)
            strError = "port " + port.strLabel + " (" + dlg.m_strPortFailureDevice + ") does not open";
        port.pHost = std::move(pHost);
        port.pDlg = std::move(pDlg);
        return port.bOpen;
    }

    // The set-up exchange's first replies: whether the programmer sees a chip in the socket.
    // -1 when it does not answer.
    int ProbeSeated(CBatchPort& port) {
        CZelkorDlg& dlg = *port.pDlg;
        const DWORD nTimeout = dlg.m_nReplyTimeoutMs;
        dlg.m_nReplyTimeoutMs = 1000;
        dlg.ResetReceive();
        BYTE byReply = 0;
        int nSeated = -1;
        dlg.SendByte(kCmdReset);
        if (dlg.ReceiveByte(&byReply) == CZelkorDlg::EReceive::kReceived) {
            dlg.SendByte(kCmdStatus);
            if (dlg.ReceiveByte(&byReply) == CZelkorDlg::EReceive::kReceived)
                nSeated = (byReply & kStatusSeated) ? 1 : 0;
        }
        dlg.m_nReplyTimeoutMs = nTimeout;
        return nSeated;
    }

    // Waits until the socket is (bSeated) or is not seated; false when the batch is to end.
    bool WaitForSocket(CBatchPort& port, bool bSeated) {
        CEvent* pStop = &m_evStop;
        for (;;) {
            if (m_evStop.IsSet())
                return false;
            const int nSeated = ProbeSeated(port);
            if (nSeated == (bSeated ? 1 : 0))
                return true;
            port.pHost->ShowLine(bSeated ? "waiting for a chip" : "waiting for the chip to be taken out");
            if (WaitForAnyEvent(&pStop, 1, 300) == 0)
                return false;
        }
    }

    // Takes the next serial number for the port's unit and the bytes that carry it.
    void PrepareSerial(CBatchPort& port) {
        port.bHasSerial = m_o.bSerial;
        port.serialBytes.clear();
        port.strSerialError.clear();
        if (!m_o.bSerial)
            return;
        port.nSerial = m_counter.Take();
        std::vector<BYTE> bytes;
        const CZelkorDlg& dlg = *port.pDlg;
        if (!SerialBytes(m_o.serial, port.nSerial, bytes, port.strSerialError) ||
            !PlaceSerialBytes(dlg.m_nAlgorithm, dlg.m_nProgSize, dlg.m_bByteCells != 0, m_o.serial.nAddr,
                              bytes, port.serialBytes, port.strSerialError))
            port.serialBytes.clear();
    }

    void RunUnit(CBatchPort& port, bool bSerialTaken) {
        CZelkorDlg& dlg = *port.pDlg;
        CBatchHost& host = *port.pHost;
        const auto tStart = std::chrono::steady_clock::now();
        CBatchRecord record;
        record.strTime = UtcTimeNow();
        record.strPort = port.strLabel;
        record.strCommand = m_o.pCommand->pszName;
        record.strChip = ChipRow(m_o.nChip).pszName;
        if (port.pSim && port.nUnits > 0) {
            // The simulator's socket takes a new, erased chip for every unit.
            CSimulator& sim = port.pSim->Simulator();
            std::lock_guard<std::mutex> lock(sim.m_mutex);
            sim.SetSocketChip(m_o.nChip);
        }
        ++port.nUnits;
        if (!bSerialTaken)
            PrepareSerial(port);
        port.strHexSha256.clear();
        host.BeginUnit();
        // The window would ask whether to go on with a chip that may not be seated; a batch does
        // not program a socket the programmer reports empty (it reports it for PIC12/PIC16 only).
        const bool bNotSeated = port.strSerialError.empty() && !m_o.bContinuous &&
                                IsPic16(ChipRow(m_o.nChip).nAlgorithm) && ProbeSeated(port) == 0;
        if (bNotSeated) {
            record.strOutcome = "not_seated";
            record.strText = "no chip seated in the socket";
        } else if (port.strSerialError.empty()) {
            const COperationResult result = dlg.Run(m_o.pCommand->op);
            record.strOutcome = OutcomeName(result.nOutcome);
            record.bPassed = result.nOutcome == EOutcome::kDone;
            if (dlg.m_hInterruptEvent.IsSet() && !record.bPassed)
                record.strOutcome = "interrupted";
            record.strText = result.strText;
            record.nErrorCode = result.nProgrammerError;
        } else {
            record.strOutcome = "refused";
            record.strText = port.strSerialError;
        }
        if (!m_o.strHexPath.empty()) {
            record.strHexPath = m_o.strHexPath;
            record.strHexSha256 = port.strHexSha256;
        }
        record.bSerial = port.bHasSerial;
        record.nSerial = port.nSerial;
        record.strSerialFile = m_strSerialFile;
        record.nDurationMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart)
                .count();
        (record.bPassed ? port.nPassed : port.nFailed)++;
        host.ShowLine((record.bPassed ? "passed" : record.strOutcome) +
                      (record.bSerial ? ", serial " + std::to_string(record.nSerial) : std::string()));
        Record(port, record);
    }

    // The unit's line goes to the log first; only then is its number kept. A batch killed in
    // between has the line, and the next batch keeps the number from it (see KeptSerials).
    void Record(CBatchPort& port, const CBatchRecord& record) {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        const std::string strLine = FormatBatchRecord(record);
        if (!AppendFileDurably(m_o.strLogPath, strLine)) {
            m_display.Print("zelkor-cli batch: cannot append to the log '" + m_o.strLogPath + "'", stderr);
            m_bBroken = true;
            m_evStop.SetEvent();
        }
        if (record.bSerial) {
            if (!record.bPassed) {
                m_counter.GiveBack(record.nSerial);
            } else if (!m_counter.Keep(record.nSerial)) {
                m_display.Print(
                    "zelkor-cli batch: cannot write the serial counter '" + m_o.strSerialFile + "'", stderr);
                m_bBroken = true;
                m_evStop.SetEvent();
            }
        }
        std::string strLine2 = port.strLabel + ": ";
        if (record.bSerial)
            strLine2 += "serial " + std::to_string(record.nSerial) + ": ";
        strLine2 += record.bPassed ? "passed" : record.strOutcome;
        if (!record.bPassed && !record.strText.empty())
            strLine2 += ": " + record.strText;
        if (record.nErrorCode)
            strLine2 += " (programmer error " + std::to_string(record.nErrorCode) + ")";
        m_display.Print(strLine2);
    }

    // Ports one after the other in their own thread for each set of chips.
    void RunRounds(bool bPrompt) {
        for (int nRound = 0;; ++nRound) {
            if (nRound > 0) {
                if (m_o.nRepeat > 0) {
                    if (nRound >= m_o.nRepeat)
                        break;
                } else if (!bPrompt || !WaitForEnter()) {
                    break;
                }
            }
            if (m_evStop.IsSet())
                break;
            // Numbers in port order, so that a set's units carry them as the ports are listed.
            for (auto& pPort : m_ports)
                if (pPort->bOpen)
                    PrepareSerial(*pPort);
            std::vector<std::thread> threads;
            for (auto& pPort : m_ports)
                if (pPort->bOpen)
                    threads.emplace_back([this, &pPort] { RunUnit(*pPort, true); });
            for (std::thread& thread : threads)
                thread.join();
            if (m_evStop.IsSet())
                break;
        }
    }

    // Each port on its own: a chip seated starts a unit, and the next one waits until it is out.
    void RunContinuous() {
        std::vector<std::thread> threads;
        for (auto& pPort : m_ports) {
            if (!pPort->bOpen)
                continue;
            threads.emplace_back([this, &pPort] {
                CBatchPort& port = *pPort;
                while (!m_evStop.IsSet()) {
                    if (!WaitForSocket(port, true))
                        break;
                    RunUnit(port, false);
                    if (m_o.nRepeat > 0 && port.nUnits >= m_o.nRepeat)
                        break;
                    // A simulator's socket is refilled at once; a real one waits for the operator.
                    if (!port.pSim && !WaitForSocket(port, false))
                        break;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    bool WaitForEnter() {
        m_display.Print("insert the next chips, press Enter (q and Enter to stop)");
        if (WaitForInputOrEvent(fileno(stdin), m_evStop) == 1)
            return false;
        char szLine[64];
        if (!std::fgets(szLine, sizeof szLine, stdin))
            return false;
        return szLine[0] != 'q' && szLine[0] != 'Q';
    }
};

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

} // namespace

int RunBatch(const std::vector<std::string>& args) {
    CBatchOptions o;
    std::string strError;
    bool bHelp = false;
    if (!ParseBatchOptions(args, o, strError, bHelp))
        return bHelp ? kExitDone : UsageError(strError);

    std::vector<CBatchPortEntry> entries;
    for (const std::string& strPort : o.ports) {
        CBatchPortEntry entry;
        if (!ParsePortEntry(strPort, entry, strError))
            return UsageError(strError);
        for (const CBatchPortEntry& other : entries)
            if (!entry.bSim && other.strName == entry.strName)
                return UsageError("port '" + entry.strName + "' is listed twice");
        entries.push_back(entry);
    }
    if (!o.strHexPath.empty()) {
        std::string strText;
        if (!ReadWholeFile(o.strHexPath, strText))
            return UsageError("cannot read the HEX file '" + o.strHexPath + "'");
    }

    const bool bTerminal = isatty(fileno(stderr)) == 1;
    CBatchDisplay display(entries.size(), bTerminal);
    CBatchRun run(o, display);
    if (o.bSerial) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(o.strSerialFile, ec);
        run.m_strSerialFile = ec ? o.strSerialFile : absolute.lexically_normal().string();
        if (!run.m_counter.Load(o.strSerialFile, o.serial.nStart, o.serial.nStep, strError))
            return UsageError(strError);
        // Units whose line reached the log keep their numbers, even if the batch that programmed
        // them ended before it could write the counter.
        std::string strLog;
        if (ReadWholeFile(o.strLogPath, strLog))
            run.m_counter.MarkKept(KeptSerials(strLog, run.m_strSerialFile));
        std::vector<BYTE> bytes;
        std::map<uint32_t, BYTE> placed;
        const CChipRow& row = ChipRow(o.nChip);
        if (!SerialBytes(o.serial, run.m_counter.Next(), bytes, strError) ||
            !PlaceSerialBytes(row.nAlgorithm, row.nProgSize, row.bByteCells != 0, o.serial.nAddr, bytes,
                              placed, strError))
            return UsageError(strError);
    }

    int nSimIndex = 0;
    size_t nOpen = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto pPort = std::make_unique<CBatchPort>();
        pPort->nIndex = i;
        pPort->entry = entries[i];
        pPort->strLabel = entries[i].bSim ? "sim#" + std::to_string(++nSimIndex) : entries[i].strName;
        if (run.OpenPort(*pPort, strError))
            ++nOpen;
        else
            display.Print("zelkor-cli batch: " + strError, stderr);
        run.m_ports.push_back(std::move(pPort));
    }

    // A number that would land outside the chip's memories would be passed over by the pass.
    for (auto& pPort : run.m_ports) {
        if (!o.bSerial || !pPort->bOpen)
            continue;
        const CZelkorDlg& dlg = *pPort->pDlg;
        std::vector<BYTE> bytes;
        std::map<uint32_t, BYTE> placed;
        SerialBytes(o.serial, run.m_counter.Next(), bytes, strError);
        PlaceSerialBytes(dlg.m_nAlgorithm, dlg.m_nProgSize, dlg.m_bByteCells != 0, o.serial.nAddr, bytes,
                         placed, strError);
        for (const auto& [nAddr, by] : placed)
            if (!IsHexAddressInChip(dlg.m_nAlgorithm, dlg.m_nProgSize, dlg.m_nIdCount, dlg.m_nCfgCount,
                                    dlg.m_nDataSize, nAddr)) {
                char sz[16];
                std::snprintf(sz, sizeof sz, "0x%X", static_cast<unsigned>(nAddr));
                return UsageError(std::string("serial number byte at ") + sz +
                                  " lies outside the memories of " + ChipRow(o.nChip).pszName);
            }
        break;
    }

    // Ctrl+C and kill end every port's operation at its next reply wait; the records still follow.
    RouteStopSignals(&run.m_evStop);
    CEvent evEnded{false, true};
    std::thread watcher([&run, &evEnded] {
        CEvent* events[2] = {&run.m_evStop, &evEnded};
        if (WaitForAnyEvent(events, 2, INFINITE_WAIT) == 0)
            for (auto& pPort : run.m_ports)
                if (pPort->pDlg)
                    pPort->pDlg->m_hInterruptEvent.SetEvent();
    });
    if (nOpen > 0) {
        if (o.bContinuous)
            run.RunContinuous();
        else
            run.RunRounds(isatty(fileno(stdin)) == 1);
    }
    evEnded.SetEvent();
    watcher.join();

    // The end as the window ends: each link stopped, then its simulator.
    int nUnits = 0, nPassed = 0, nFailed = 0;
    for (auto& pPort : run.m_ports) {
        if (pPort->pDlg)
            pPort->pDlg->StopLink();
        if (pPort->pSim) {
            pPort->pSim->Stop(strError);
            const std::string strState = o.strSimStatePrefix + pPort->strLabel.substr(4) + ".hex";
            if (!o.strSimStatePrefix.empty() && !pPort->pSim->Simulator().SaveState(strState))
                std::fprintf(stderr, "zelkor-cli batch: cannot write the simulator state '%s'\n",
                             strState.c_str());
        }
        nUnits += pPort->nUnits;
        nPassed += pPort->nPassed;
        nFailed += pPort->nFailed;
    }
    display.Finish();
    std::printf("batch: %d units, %d passed, %d failed\n", nUnits, nPassed, nFailed);
    for (auto& pPort : run.m_ports)
        std::printf("  %s: %s%d passed, %d failed\n", pPort->strLabel.c_str(),
                    pPort->bOpen ? "" : "not open, ", pPort->nPassed, pPort->nFailed);
    std::fflush(stdout);
    const int nSignal = CaughtStopSignal();
    RouteStopSignals(nullptr);
    if (run.m_evStop.IsSet() && nSignal != 0)
        return 128 + nSignal;
    if (nOpen == 0)
        return kExitNoPort;
    return nFailed > 0 || run.m_bBroken || nOpen < run.m_ports.size() ? kExitFailed : kExitDone;
}
