/*
 * Runs the same operation on one unit after another at every open port and logs how each unit
 * ended. OpenPort builds a port's host, engine and, for a simulated port, its simulator; it has to
 * come before either loop, since both skip ports that are not open. RunRounds starts all ports
 * together and waits for all of them, while RunContinuous lets each port follow its own socket.
 * Both lead through RunUnit to Record, where the port threads meet at one mutex to write the log
 * and settle the serial number. A stop event shared by the ports ends the loops between units.
 */
#include "cli/BatchRun.h"

#include "app/Operations.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "cli/Options.h"
#include "cli/PortFailure.h"
#include "cli/Sha256.h"
#include "platform/Files.h"
#include "platform/Signals.h"

#include <chrono>
#include <cstdio>
#include <thread>
#ifdef _WIN32
#include <io.h>
#define fileno _fileno
#endif

// The digest is taken before the serial bytes go in, so it identifies the file as read and stays
// the same for units with different numbers. RunUnit empties it at the start of a unit; if the
// text comes through here again within that unit, the first digest stands.
void CBatchRun::PatchText(void* pContext, std::string& strText) {
    auto* pPort = static_cast<CBatchPort*>(pContext);
    if (pPort->strHexSha256.empty())
        pPort->strHexSha256 = Sha256Hex(strText);
    if (!pPort->serialBytes.empty())
        PatchHexText(strText, pPort->serialBytes);
}

namespace {

// The zelkor-cli command line of one unit, for its record: replayed, it runs the same operation.
// A serial number written into the file is on it as the bytes it put there.
std::vector<std::string> UnitCommandLine(const CBatchOptions& o, const CBatchPort& port) {
    std::vector<std::string> args = OperationCommandLine(o.nChip, o.strHexPath, o.nVddIndex, o.eraseFlags,
                                                         o.bWpen, o.bBp1, o.bBp0, o.pCommand->pszName);
    // A simulator is named plainly "sim" here; the faults given with its list entry are not on the
    // line.
    args.insert(args.begin(), {"--port", port.entry.bSim ? "sim" : port.entry.strName});
    // Before "-y NAME", which ends the line.
    if (!port.serialBytes.empty())
        args.insert(args.end() - 2, {"--image-bytes", FormatHexBytes(port.serialBytes)});
    return args;
}

} // namespace

// Fills the port in two passes of settings around SelectPort, because the device and opener must
// be known before the port is opened. If the simulator does not start, the function returns before
// pHost and pDlg are set, so a port with bOpen false may have no engine to call.
bool CBatchRun::OpenPort(CBatchPort& port, std::string& strError) {
    auto pHost = std::make_unique<CBatchHost>(m_display, port.nIndex, port.strLabel);
    pHost->m_bRecords = !m_o.strRecordPrefix.empty();
    if (port.entry.bSim) {
        CCliOptions simOptions;
        simOptions.bSimPaced = m_o.bSimPaced;
        simOptions.nSimProgramMicros = m_o.nSimProgramMicros;
        simOptions.simFaults = port.entry.faults;
        port.pSim = std::make_unique<CCliSimPort>();
        if (!port.pSim->Start(simOptions, m_o.nChip, strError))
            return false;
    }
    // Host and engine refer to each other through plain pointers. Moving the two unique_ptrs into
    // the port later leaves both objects at their addresses, so these pointers and the dlg
    // reference stay valid.
    auto pDlg = std::make_unique<CZelkorDlg>(pHost.get());
    CZelkorDlg& dlg = *pDlg;
    pHost->m_pInterrupt = &dlg.InterruptEvent();
    // The callback keeps a reference to the port, so the CBatchPort must stay at its address as
    // long as its host is in use; m_ports holds it by unique_ptr, which allows for that.
    pHost->m_fnPatchHexText = [&port](std::string& strText) { PatchText(&port, strText); };
    CSessionSettings settings;
    // COM1..COM4 go where the com keys of Zelkor.ini point them, as in the window; beyond that
    // the engines neither read nor write the settings file, which they would all share.
    if (port.pSim) {
        settings.portDevices[port.entry.strName] = port.pSim->DevicePath();
        settings.fnPortFactory = port.pSim->InProcessPortFactory();
    } else {
        settings.portDevices[port.entry.strName] = dlg.ResolvePortDevice(port.entry.strName);
    }
    settings.bNoSettingsFile = true;
    settings.bNoEditor = true;
    settings.nChip = m_o.nChip;
    settings.answers = EAnswers::kYes;
    for (int i = 0; i < 9; ++i)
        settings.eraseFlags[i] = m_o.eraseFlags[i];
    settings.bWpen = m_o.bWpen;
    settings.bBp1 = m_o.bBp1;
    settings.bBp0 = m_o.bBp0;
    dlg.ApplySettings(settings);
    dlg.SelectPort(port.entry.strName);
    // The port is open now: its device and opener stay as they are.
    settings.portDevices.clear();
    settings.fnPortFactory = nullptr;
    settings.strHexPath = m_o.strHexPath;
    settings.nVddIndex = m_o.nVddIndex;
    dlg.ApplySettings(settings);
    port.bOpen = dlg.m_bPortOpen != 0;
    if (!port.bOpen)
        strError = "port " + port.strLabel + " (" + dlg.m_strPortFailureDevice + ") does not open";
    if (!port.bOpen && dlg.m_portFailure != EPortFailure::kNone)
        strError += ": " + PortFailureCause(dlg);
    port.pHost = std::move(pHost);
    port.pDlg = std::move(pDlg);
    return port.bOpen;
}

int CBatchRun::ProbeSeated(CBatchPort& port) {
    return port.pDlg->ProbeSeated(1000);
}

// A probe result of -1 equals neither wanted state, so a programmer that does not answer is polled
// again just like a socket in the wrong state.
bool CBatchRun::WaitForSocket(CBatchPort& port, bool bSeated) {
    CEvent* pStop = &m_evStop;
    for (;;) {
        if (m_evStop.IsSet())
            return false;
        const int nSeated = ProbeSeated(port);
        if (nSeated == (bSeated ? 1 : 0))
            return true;
        port.pHost->ShowLine(bSeated ? "waiting for a chip" : "waiting for the chip to be taken out");
        // The pause between two probes is a wait on the stop event, so a stop cuts it short.
        if (WaitForAnyEvent(&pStop, 1, 300) == 0)
            return false;
    }
}

// Needs an open port, because the engine's chip decides how the bytes are laid out. If the number
// cannot be written, bHasSerial stays true and strSerialError is set: RunUnit then refuses the
// unit without running the operation, and Record gives the number back.
void CBatchRun::PrepareSerial(CBatchPort& port) {
    port.bHasSerial = m_o.bSerial;
    port.serialBytes.clear();
    port.strSerialError.clear();
    if (!m_o.bSerial)
        return;
    port.nSerial = m_counter.Take();
    std::vector<BYTE> bytes;
    const CZelkorDlg& dlg = *port.pDlg;
    if (!SerialBytes(m_o.serial, port.nSerial, bytes, port.strSerialError) ||
        !PlaceSerialBytes(dlg.m_chip.nAlgorithm, dlg.m_chip.nProgSize, dlg.m_chip.bByteCells != 0,
                          m_o.serial.nAddr, bytes, port.serialBytes, port.strSerialError))
        port.serialBytes.clear();
}

// Takes one unit from its serial number to its log line. bSerialTaken is true when RunRounds has
// already drawn the number; in continuous mode it is drawn here, when the unit starts.
void CBatchRun::RunUnit(CBatchPort& port, bool bSerialTaken) {
    CZelkorDlg& dlg = *port.pDlg;
    CBatchHost& host = *port.pHost;
    const auto tStart = std::chrono::steady_clock::now();
    CBatchRecord record;
    record.strTime = UtcTimeNow();
    record.strPort = port.strLabel;
    record.strCommand = m_o.pCommand->pszName;
    record.strChip = ChipRow(m_o.nChip).pszName;
    // nUnits still counts only the earlier units here, so the first unit uses the simulator as
    // OpenPort started it.
    if (port.pSim && port.nUnits > 0) {
        // The simulator's socket takes a new, erased chip for every unit.
        CSimulator& sim = port.pSim->Simulator();
        std::lock_guard<std::mutex> lock(sim.m_mutex);
        sim.SetSocketChip(m_o.nChip);
    }
    // Counted before the work, so that failed units count too and the record's name starts at 1:
    // the first unit of the first port goes to <prefix>port1-unit1.rec.
    ++port.nUnits;
    if (!bSerialTaken)
        PrepareSerial(port);
    port.strHexSha256.clear();
    host.BeginUnit();
    // The window would ask whether to go on with a chip that may not be seated; a batch does
    // not program a socket the programmer reports empty (it reports it for PIC12/PIC16 only).
    const bool bNotSeated = port.strSerialError.empty() && !m_o.bContinuous &&
                            ChipRow(m_o.nChip).Traits().bSeatCheck && ProbeSeated(port) == 0;
    // Only a clear 0 from the probe stops the unit. With -1 the operation still runs and reports
    // the failure itself. Continuous mode skips the probe, since WaitForSocket has just seen the
    // chip.
    if (bNotSeated) {
        record.strOutcome = "not_seated";
        record.strText = "no chip seated in the socket";
    } else if (port.strSerialError.empty()) {
        COperationResult result;
        CSessionRecorder recorder;
        // A record that cannot be opened costs only a message; the unit runs without it.
        if (host.m_bRecords) {
            const std::string strRecord = m_o.strRecordPrefix + "port" + std::to_string(port.nIndex + 1) +
                                          "-unit" + std::to_string(port.nUnits) + ".rec";
            if (recorder.Open(strRecord, UnitCommandLine(m_o, port)))
                host.m_pRecorder = &recorder;
            else
                m_display.Print("zelkor-cli batch: cannot write the record '" + strRecord + "'", stderr);
        }
        {
            // Each engine on a processor of its own, where the machine has enough.
            const COperationBinding binding(dlg);
            result = dlg.Run(m_o.pCommand->op);
        }
        // The recorder is a local of this block, so the host must let go of it before the block
        // ends.
        host.m_pRecorder = nullptr;
        record.strOutcome = OutcomeName(result.nOutcome);
        record.bPassed = result.nOutcome == EOutcome::kDone;
        // An interrupt that came too late to keep the operation from completing leaves the unit
        // passed.
        if (dlg.IsInterrupted() && !record.bPassed)
            record.strOutcome = "interrupted";
        record.strText = result.strText;
        record.strReports = host.ReportsFor(result.strText);
        record.nErrorCode = result.nProgrammerError;
    } else {
        record.strOutcome = "refused";
        record.strText = port.strSerialError;
    }
    // The digest is empty if the engine did not get as far as reading the file, as for a refused
    // unit.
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

// The mutex is held from the log line to the printed line, so the ports' results do not mix. After
// a failed append the code still settles the number, because a chip that passed carries it whether
// or not the log does.
void CBatchRun::Record(CBatchPort& port, const CBatchRecord& record) {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    const std::string strLine = FormatBatchRecord(record);
    if (!AppendFileDurably(m_o.strLogPath, strLine)) {
        m_display.Print("zelkor-cli batch: cannot append to the log '" + m_o.strLogPath + "'", stderr);
        m_bBroken = true;
        m_evStop.SetEvent();
    }
    if (record.bSerial) {
        // A number from a unit that did not pass becomes available again, and a later unit can
        // carry it.
        if (!record.bPassed) {
            m_counter.GiveBack(record.nSerial);
        } else if (!m_counter.Keep(record.nSerial)) {
            m_display.Print("zelkor-cli batch: cannot write the serial counter '" + m_o.strSerialFile + "'",
                            stderr);
            m_bBroken = true;
            m_evStop.SetEvent();
        }
    }
    // With serial number 12 and an empty socket on COM1 this gives "COM1: serial 12: not_seated:
    // no chip seated in the socket".
    std::string strLine2 = port.strLabel + ": ";
    if (record.bSerial)
        strLine2 += "serial " + std::to_string(record.nSerial) + ": ";
    strLine2 += record.bPassed ? "passed" : record.strOutcome;
    if (!record.bPassed && !record.strText.empty())
        strLine2 += ": " + (record.strReports.empty() ? record.strText : record.strReports);
    if (record.nErrorCode)
        strLine2 += " (programmer error " + std::to_string(record.nErrorCode) + ")";
    if (!record.bPassed || m_o.nVerbosity >= 0)
        m_display.Print(strLine2);
}

// The first round starts without a prompt. With nRepeat 3, rounds 0, 1 and 2 run and Enter is not
// asked for; with nRepeat 0 each further round needs bPrompt and an Enter, so without bPrompt
// there is just one.
void CBatchRun::RunRounds(bool bPrompt) {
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
        // Each thread refers to its element of m_ports, so the vector must not change until the
        // threads are joined. The join also keeps the next round's PrepareSerial from touching a
        // port still at work.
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

void CBatchRun::RunContinuous() {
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
                // The limit holds for each port, not for the batch: nRepeat 3 on two ports allows
                // six units. It is tested before the wait for removal, so the last chip need not
                // be taken out for the thread to end.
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

// Waits for input and the stop event together, because fgets alone would block and not notice a
// stop. End of input ends the batch as q does; an empty line goes on.
bool CBatchRun::WaitForEnter() {
    m_display.Print("insert the next chips, press Enter (q and Enter to stop)");
    if (WaitForInputOrEvent(fileno(stdin), m_evStop) == 1)
        return false;
    char szLine[64];
    if (!std::fgets(szLine, sizeof szLine, stdin))
        return false;
    return szLine[0] != 'q' && szLine[0] != 'Q';
}
