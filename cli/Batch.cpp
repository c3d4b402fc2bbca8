#include "cli/Batch.h"

#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "cli/BatchLog.h"
#include "cli/BatchOptions.h"
#include "cli/BatchRun.h"
#include "cli/BatchSerial.h"
#include "cli/FileErrors.h"
#include "cli/Options.h"
#include "hex/HexAddressMap.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Signals.h"
#include "platform/Sync.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#ifdef _WIN32
#include <io.h>
// The Microsoft runtime has these two under names with a leading underscore; the defines let the
// code below use the POSIX names on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// What RunBatch returns: 1 also covers a port that did not open and a log or counter that could
// not be written, 2 is returned before a unit has run, and 3 means that not one port opened. A
// stop signal gives 128 plus its number instead.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoPort = 3;

// Returns the exit code so that a caller can report and leave in a single return statement.
int UsageError(const std::string& strMessage) {
    std::fprintf(stderr, "zelkor-cli batch: %s\n", strMessage.c_str());
    return kExitUsage;
}

// The ports of --port, each once (simulators may repeat); false with the usage error's text.
bool ParseEntries(const CBatchOptions& o, std::vector<CBatchPortEntry>& entries, std::string& strError) {
    for (const std::string& strPort : o.ports) {
        CBatchPortEntry entry;
        if (!ParsePortEntry(strPort, entry, strError))
            return false;
        for (const CBatchPortEntry& other : entries)
            if (!entry.bSim && other.strName == entry.strName) {
                strError = "port '" + entry.strName + "' is listed twice";
                return false;
            }
        entries.push_back(entry);
    }
    return true;
}

// --serial START against the counter file's next number, or, without the file, against the numbers
// the audit log shows kept: a START that differs needs --serial-reset, so that neither the file nor
// the log silently wins and no number is handed out twice. Units whose line reached the log keep
// their numbers, even if the batch that programmed them ended before it could write the counter.
bool CheckSerialStart(const CBatchOptions& o, CBatchRun& run, std::string& strError) {
    const uint64_t nStart = o.serial.nStart, nFileNext = run.m_counter.Next();
    const bool bFile = run.m_counter.FromFile();
    std::string strLog;
    std::vector<uint64_t> kept;
    if (ReadWholeFile(o.strLogPath, strLog))
        kept = KeptSerials(strLog, run.m_strSerialFile);
    if (o.bSerialReset)
        run.m_counter.Restart(nStart);
    run.m_counter.MarkKept(kept);
    if (o.bSerialReset)
        return true;
    const std::string strStart = std::to_string(nStart);
    if (bFile && nStart != nFileNext && nStart != run.m_counter.Next()) {
        strError = "--serial starts at " + strStart + ", but the counter file '" + run.m_strSerialFile +
                   "' goes on at " + std::to_string(run.m_counter.Next()) + ": give " +
                   std::to_string(run.m_counter.Next()) +
                   " as START to go on, or --serial-reset to start at " + strStart;
        return false;
    }
    const uint64_t nHighest = kept.empty() ? 0 : *std::max_element(kept.begin(), kept.end());
    if (!bFile && !kept.empty() && nStart <= nHighest) {
        // The counter file is gone, not its numbers: every number below the highest kept may have
        // been used.
        strError = "--serial starts at " + strStart + ", but the counter file '" + run.m_strSerialFile +
                   "' is missing and the audit log '" + o.strLogPath + "' shows numbers up to " +
                   std::to_string(nHighest) + " kept: give " + std::to_string(run.m_counter.Next()) +
                   " as START to go on after them, or --serial-reset to start at " + strStart +
                   " (the numbers the log shows kept are still passed over)";
        return false;
    }
    return true;
}

// The serial counter, and the first number placed in the chip's image; false with the usage
// error's text.
bool LoadSerialCounter(const CBatchOptions& o, CBatchRun& run, std::string& strError) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(o.strSerialFile), ec);
    run.m_strSerialFile = ec ? o.strSerialFile : Utf8FromPath(absolute.lexically_normal());
    if (!run.m_counter.Load(o.strSerialFile, o.serial.nStart, o.serial.nStep, strError) ||
        !CheckSerialStart(o, run, strError))
        return false;
    std::vector<BYTE> bytes;
    std::map<uint32_t, BYTE> placed;
    const CChipRow& row = ChipRow(o.nChip);
    return SerialBytes(o.serial, run.m_counter.Next(), bytes, strError) &&
           PlaceSerialBytes(row.nAlgorithm, row.nProgSize, row.bByteCells != 0, o.serial.nAddr, bytes, placed,
                            strError);
}

// An engine for every port; the number of those that opened.
size_t OpenPorts(const std::vector<CBatchPortEntry>& entries, CBatchRun& run, CBatchDisplay& display) {
    int nSimIndex = 0;
    size_t nOpen = 0;
    std::string strError;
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
    return nOpen;
}

// A number that would land outside the chip's memories would be passed over by the pass: false
// with the usage error's text.
bool SerialFitsChip(const CBatchOptions& o, CBatchRun& run, std::string& strError) {
    for (auto& pPort : run.m_ports) {
        if (!o.bSerial || !pPort->bOpen)
            continue;
        const CZelkorDlg& dlg = *pPort->pDlg;
        std::vector<BYTE> bytes;
        std::map<uint32_t, BYTE> placed;
        SerialBytes(o.serial, run.m_counter.Next(), bytes, strError);
        PlaceSerialBytes(dlg.m_chip.nAlgorithm, dlg.m_chip.nProgSize, dlg.m_chip.bByteCells != 0,
                         o.serial.nAddr, bytes, placed, strError);
        for (const auto& [nAddr, by] : placed)
            if (!IsHexAddressInChip(dlg.m_chip.nAlgorithm, dlg.m_chip.nProgSize, dlg.m_chip.nIdCount,
                                    dlg.m_chip.nCfgCount, dlg.m_chip.nDataSize, nAddr)) {
                char sz[16];
                std::snprintf(sz, sizeof sz, "0x%X", static_cast<unsigned>(nAddr));
                strError = std::string("serial number byte at ") + sz + " lies outside the memories of " +
                           ChipRow(o.nChip).pszName;
                return false;
            }
        break;
    }
    return true;
}

// The units, set by set or port by port; Ctrl+C and kill end every port's operation at its next
// reply wait, and the records still follow.
void RunUnits(const CBatchOptions& o, CBatchRun& run, size_t nOpen) {
    RouteStopSignals(&run.m_evStop);
    CEvent evEnded{false, true};
    std::thread watcher([&run, &evEnded] {
        CEvent* events[2] = {&run.m_evStop, &evEnded};
        if (WaitForAnyEvent(events, 2, INFINITE_WAIT) == 0)
            for (auto& pPort : run.m_ports)
                if (pPort->pDlg)
                    pPort->pDlg->Interrupt();
    });
    if (nOpen > 0) {
        if (o.bContinuous)
            run.RunContinuous();
        else
            run.RunRounds(isatty(fileno(stdin)) == 1);
    }
    evEnded.SetEvent();
    watcher.join();
}

// The end as the window ends: each link stopped, then its simulator; the summary, and the exit
// status.
int EndPorts(const CBatchOptions& o, CBatchRun& run, CBatchDisplay& display, size_t nOpen) {
    int nUnits = 0, nPassed = 0, nFailed = 0;
    std::string strError;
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
    if (o.nVerbosity >= 0) {
        std::printf("batch: %d units, %d passed, %d failed\n", nUnits, nPassed, nFailed);
        for (auto& pPort : run.m_ports)
            std::printf("  %s: %s%d passed, %d failed\n", pPort->strLabel.c_str(),
                        pPort->bOpen ? "" : "not open, ", pPort->nPassed, pPort->nFailed);
    }
    std::fflush(stdout);
    const int nSignal = CaughtStopSignal();
    RouteStopSignals(nullptr);
    if (run.m_evStop.IsSet() && nSignal != 0)
        return 128 + nSignal;
    if (nOpen == 0)
        return kExitNoPort;
    return nFailed > 0 || run.m_bBroken || nOpen < run.m_ports.size() ? kExitFailed : kExitDone;
}

} // namespace

int RunBatch(const std::vector<std::string>& args) {
    std::vector<std::string> line = {"batch"};
    line.insert(line.end(), args.begin(), args.end());
    CCliOptions cli;
    std::string strError;
    if (!ParseCliOptions(line, cli, strError))
        return UsageError(strError);
    return RunBatch(cli);
}

int RunBatch(const CCliOptions& cli) {
    if (cli.bHelp) {
        std::fputs(BatchUsage().c_str(), stdout);
        return kExitDone;
    }
    CBatchOptions o;
    std::string strError;
    if (!BatchOptionsFrom(cli, o, strError))
        return UsageError(strError);
    std::vector<CBatchPortEntry> entries;
    if (!ParseEntries(o, entries, strError))
        return UsageError(strError);
    if (!o.strHexPath.empty()) {
        std::string strText;
        if (!ReadWholeFile(o.strHexPath, strText)) {
            const std::string strWhy = WhyNotReadable(o.strHexPath);
            return UsageError("cannot read the HEX file '" + o.strHexPath + "'" +
                              (strWhy.empty() ? "" : ": ") + strWhy);
        }
    }

    const bool bTerminal = isatty(fileno(stderr)) == 1;
    CBatchDisplay display(entries.size(), bTerminal);
    CBatchRun run(o, display);
    if (o.bSerial && !LoadSerialCounter(o, run, strError))
        return UsageError(strError);
    const size_t nOpen = OpenPorts(entries, run, display);
    if (!SerialFitsChip(o, run, strError))
        return UsageError(strError);
    RunUnits(o, run, nOpen);
    return EndPorts(o, run, display, nOpen);
}
