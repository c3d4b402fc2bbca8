// The host on the line, side by side with what the line alone allows.
//
// Paced: the host (its link threads on the in-process simulator port with the two-way 19 200 baud
// line model) runs read, verify and program of each chip; a bare client then replays the same
// conversation on the same line model: it sends each request as soon as the replies before it
// are in, with no queues, threads or work in between. "host/bare" is the ratio of the two times;
// the chip's programming time is left out (the line alone), which is where the host's own time
// shows most. Host and bare run one after the other on a simulator in the same state.
//
// Unpaced: programming PIC18F8720, bytes exchanged (both ways) per second, in turns: through the
// pseudo-terminal simulator ("-p sim --sim-pty") with the writer as it is and with one write() per
// byte as a port that writes byte by byte makes it, and in-process as "-p sim" runs; after each
// batched way a bare client replays the same conversation on a fresh simulator the same way, from
// one thread with no queues: the floor that the way alone sets.
//
//   bench_line [--unpaced-only | --paced-only] [CHIP ...]
//       chips for the paced part; default PIC16F84A, PIC18F452 and SPI 128Kx8
//   bench_line --image CHIP FILE
//       writes the full image of the chip that the benchmark programs, and nothing else
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"
#include "bench/BenchImage.h"
#include "chips/Catalogue.h"
#include "sim/SimDirectPort.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every box answered with OK, the Vdd combo on "+5V", the STATUS dialog confirmed.
class CBenchHost : public CSilentHost {
public:
    CBenchHost() {
        m_nComboSel = 1;
        m_bDialogsOk = true;
    }
};

// The conversation as the protocol layer saw it: each byte sent and each byte taken, in order.
struct CStep {
    bool bSent;
    BYTE by;
    Clock::time_point t;
};

void TraceStep(void* pContext, int bSent, BYTE by) {
    static_cast<std::vector<CStep>*>(pContext)->push_back({bSent != 0, by, Clock::now()});
}

// The simulator the link's port factory serves, and whether its line is paced.
CSimulator* g_pServed = nullptr;
bool g_bPaced = false;

std::unique_ptr<CSerialPort> CreateServedPort() {
    return std::make_unique<CSimDirectPort>(*g_pServed, g_bPaced);
}

// The system's port, but written one byte per write() as the writer used to.
class COneByteWrites final : public CSerialPort {
public:
    COneByteWrites() : m_pPort(CreateSystemSerialPort("")) {}
    bool Open(const std::string& strDevice) override { return m_pPort->Open(strDevice); }
    bool IsOpen() const override { return m_pPort->IsOpen(); }
    void SetBreak() override { m_pPort->SetBreak(); }
    void Close() override { m_pPort->Close(); }
    bool WriteByte(BYTE by) override { return m_pPort->WriteByte(by); }
    WaitResult WaitEvent(CEvent& stopEvent) override { return m_pPort->WaitEvent(stopEvent); }
    int Read(BYTE* pBuffer, int nMax) override { return m_pPort->Read(pBuffer, nMax); }

private:
    std::unique_ptr<CSerialPort> m_pPort;
};

std::unique_ptr<CSerialPort> CreateOneByteWritesPort() {
    return std::make_unique<COneByteWrites>();
}
std::unique_ptr<CSerialPort> CreatePlainPort() {
    return CreateSystemSerialPort("");
}

enum class EOp { kRead, kVerify, kProgram };
const char* OpName(EOp op) {
    return op == EOp::kRead ? "read" : op == EOp::kVerify ? "verify" : "program";
}

struct CHostRun {
    bool bOk = false;
    double dSeconds = 0;
    std::vector<CStep> steps;
    std::string strNote;
};

// One operation by the host on its link threads, started on a port the factory makes.
CHostRun RunHost(int nChip, EOp op, const std::string& strHex, const std::string& strDir,
                 std::unique_ptr<CSerialPort> (*pfnFactory)(), const std::string& strDevice) {
    CBenchHost host;
    host.m_strEdit = strHex;
    CZelkorDlg dlg(&host);
    dlg.m_bSettingsOff = true;
    dlg.m_szAppDir = strDir;
    dlg.m_pfnStartEditor = [](const std::string&) { return true; };
    dlg.m_nReplyTimeoutMs = 60000;
    dlg.m_link.SetPortFactory(pfnFactory);
    CHostRun run;
    if (!dlg.StartThreads(strDevice)) {
        run.strNote = "the port did not open";
        return run;
    }
    dlg.m_bPortOpen = 1;
    dlg.m_nChipIndex = static_cast<WORD>(nChip);
    dlg.SelectChip();
    dlg.m_nVddIndex = 1;
    dlg.m_pfnTraceByte = &TraceStep;
    dlg.m_pTraceContext = &run.steps;
    const Clock::time_point t0 = Clock::now();
    {
        // Bound as zelkor-cli binds an operation (on the in-process port only).
        const COperationBinding binding(dlg);
        if (op == EOp::kRead)
            dlg.OnRead();
        else if (op == EOp::kVerify)
            dlg.OnVerify();
        else
            dlg.OnLoad();
    }
    run.dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    dlg.StopThreads();
    run.bOk = dlg.m_nOutcome == EOutcome::kDone;
    if (!run.bOk)
        run.strNote = host.m_strLastBox.empty() ? dlg.m_strLastStatus : host.m_strLastBox;
    return run;
}

// The same conversation without the host, on an open port: each run of bytes sent goes out in one
// write once the replies before it are in. false when the peer answered otherwise.
bool ReplayOn(CSerialPort& port, const std::vector<CStep>& steps, double& dSeconds) {
    CEvent stop(false, true);
    std::vector<BYTE> batch, received;
    size_t nTaken = 0;
    bool bSame = true;
    const Clock::time_point t0 = Clock::now();
    for (const CStep& step : steps) {
        if (step.bSent) {
            batch.push_back(step.by);
            continue;
        }
        if (!batch.empty()) {
            port.Write(batch.data(), static_cast<int>(batch.size()));
            batch.clear();
        }
        while (nTaken == received.size()) {
            if (port.WaitEvent(stop) != CSerialPort::kReceived)
                return false;
            BYTE buffer[4096];
            const int n = port.Read(buffer, static_cast<int>(sizeof buffer));
            received.insert(received.end(), buffer, buffer + std::max(n, 0));
        }
        bSame = bSame && received[nTaken] == step.by;
        ++nTaken;
    }
    if (!batch.empty())
        port.Write(batch.data(), static_cast<int>(batch.size()));
    dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    port.Close();
    return bSame;
}

// The replay on the two-way line model of the in-process port.
bool ReplayBare(CSimulator& sim, const std::vector<CStep>& steps, double& dSeconds) {
    CSimDirectPort port(sim, true);
    return port.Open(CSimDirectPort::kDeviceName) && ReplayOn(port, steps, dSeconds);
}

// A simulator with the chip in its socket, holding the image when the operation verifies it.
void PrepareSimulator(CSimulator& sim, int nChip, EOp op, const std::string& strHex,
                      const std::string& strDir) {
    sim.SetSocketChip(nChip);
    if (op != EOp::kVerify)
        return;
    g_pServed = &sim;
    g_bPaced = false;
    RunHost(nChip, EOp::kProgram, strHex, strDir, &CreateServedPort, CSimDirectPort::kDeviceName);
}

// From the host's first byte sent to the last byte it took.
double ConversationSeconds(const std::vector<CStep>& steps) {
    Clock::time_point tLast = steps.front().t;
    for (const CStep& step : steps)
        if (!step.bSent)
            tLast = step.t;
    return std::chrono::duration<double>(tLast - steps.front().t).count();
}

double LineSeconds(const std::vector<CStep>& steps) {
    return static_cast<double>(steps.size()) * static_cast<double>(kByteTimeNs) * 1e-9;
}

int RunPaced(const std::vector<std::string>& chips, const std::filesystem::path& dir) {
    int nStatus = 0;
    std::printf("Paced, two-way 19 200 baud line, programming time left out\n");
    // "host s" is the whole button handler, "conv s" its conversation (first byte sent to last byte
    // taken); "bare s" the replay of that conversation.
    std::printf("%-12s %-8s %9s %9s %9s %9s %9s %10s %10s\n", "chip", "op", "bytes", "line s", "host s",
                "conv s", "bare s", "host/bare", "conv/bare");
    for (const std::string& strName : chips) {
        const int nChip = FindChipByName(strName.c_str());
        if (nChip < 0) {
            std::fprintf(stderr, "bench_line: no chip named '%s'\n", strName.c_str());
            nStatus = 2;
            continue;
        }
        const std::string strHex = (dir / "image.hex").string();
        std::ofstream(strHex, std::ios::binary) << FullImage(ChipRow(nChip));
        for (EOp op : {EOp::kRead, EOp::kVerify, EOp::kProgram}) {
            CSimulator simHost, simBare;
            PrepareSimulator(simHost, nChip, op, strHex, dir.string());
            PrepareSimulator(simBare, nChip, op, strHex, dir.string());
            g_pServed = &simHost;
            g_bPaced = true;
            const CHostRun host =
                RunHost(nChip, op, strHex, dir.string(), &CreateServedPort, CSimDirectPort::kDeviceName);
            double dBare = 0;
            const bool bBare = host.bOk && ReplayBare(simBare, host.steps, dBare);
            if (!host.bOk || !bBare) {
                std::fprintf(stderr, "bench_line: %s %s failed: %s\n", strName.c_str(), OpName(op),
                             host.bOk ? "the bare replay got other replies" : host.strNote.c_str());
                nStatus = 1;
                continue;
            }
            const double dConversation = ConversationSeconds(host.steps);
            std::printf("%-12s %-8s %9zu %9.2f %9.2f %9.2f %9.2f %10.4f %10.4f\n", strName.c_str(),
                        OpName(op), host.steps.size(), LineSeconds(host.steps), host.dSeconds, dConversation,
                        dBare, host.dSeconds / dBare, dConversation / dBare);
            std::fflush(stdout);
        }
    }
    return nStatus;
}

int RunUnpaced(const std::filesystem::path& dir) {
    const char* pszChip = "PIC18F8720";
    const int nChip = FindChipByName(pszChip);
    const std::string strHex = (dir / "image.hex").string();
    std::ofstream(strHex, std::ios::binary) << FullImage(ChipRow(nChip));
    // The host's ways to the simulator: through the pseudo-terminal with one write() per byte as
    // the writer used to, with its writes batched ("--sim-pty"), and in-process as "-p sim" runs.
    struct CWay {
        const char* pszName;
        std::unique_ptr<CSerialPort> (*pfnFactory)();
        bool bPty;
        double dBest = 0;
        double dBareBest = 0;
    };
    CWay ways[3] = {{"pty, one write()/byte", &CreateOneByteWritesPort, true},
                    {"pty, batched writes", &CreatePlainPort, true},
                    {"in-process (-p sim)", &CreateServedPort, false}};
    size_t nBytes = 0;
    // In turns, so that a busy spell of the machine does not fall on one way only; the best of three.
    // After each batched way, a bare client replays its conversation on a fresh simulator the same
    // way, from one thread with no queues: the floor that the way alone sets.
    for (int nRound = 0; nRound < 3; ++nRound) {
        for (CWay& way : ways) {
            CSimulator sim;
            sim.SetSocketChip(nChip);
            CSimPtyRunner runner(sim);
            if (way.bPty && !runner.Start(false)) {
                std::fprintf(stderr, "bench_line: no pseudo-terminal\n");
                return 1;
            }
            g_pServed = &sim;
            g_bPaced = false;
            const CHostRun run = RunHost(nChip, EOp::kProgram, strHex, dir.string(), way.pfnFactory,
                                         way.bPty ? runner.SlavePath() : CSimDirectPort::kDeviceName);
            runner.Stop();
            if (!run.bOk) {
                std::fprintf(stderr, "bench_line: unpaced %s failed: %s\n", pszChip, run.strNote.c_str());
                return 1;
            }
            nBytes = run.steps.size();
            way.dBest = std::max(way.dBest, static_cast<double>(nBytes) / 1000.0 / run.dSeconds);
            if (way.pfnFactory == &CreateOneByteWritesPort)
                continue;
            CSimulator simBare;
            simBare.SetSocketChip(nChip);
            CSimPtyRunner runnerBare(simBare);
            std::unique_ptr<CSerialPort> pPort =
                way.bPty ? CreatePlainPort() : std::make_unique<CSimDirectPort>(simBare, false);
            double dBare = 0;
            if ((way.bPty && !runnerBare.Start(false)) ||
                !pPort->Open(way.bPty ? runnerBare.SlavePath() : CSimDirectPort::kDeviceName) ||
                !ReplayOn(*pPort, run.steps, dBare)) {
                std::fprintf(stderr, "bench_line: the bare replay (%s) failed\n", way.pszName);
                return 1;
            }
            runnerBare.Stop();
            way.dBareBest = std::max(way.dBareBest, static_cast<double>(run.steps.size()) / 1000.0 / dBare);
        }
    }
    std::printf("\nUnpaced, program %s on the simulator (%zu bytes exchanged), best of 3\n", pszChip, nBytes);
    std::printf("%-24s %12s %12s %11s\n", "way", "host kB/s", "bare kB/s", "host/bare");
    for (const CWay& way : ways) {
        if (way.dBareBest > 0)
            std::printf("%-24s %12.1f %12.1f %11.2f\n", way.pszName, way.dBest, way.dBareBest,
                        way.dBest / way.dBareBest);
        else
            std::printf("%-24s %12.1f %12s %11s\n", way.pszName, way.dBest, "", "");
    }
    std::printf("%-24s %12.2f\n", "batched / one per byte", ways[1].dBest / ways[0].dBest);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--image") {
        const int nChip = FindChipByName(argv[2]);
        if (nChip < 0)
            return 2;
        std::ofstream out(argv[3], std::ios::binary);
        out << FullImage(ChipRow(nChip));
        return out ? 0 : 1;
    }
    bool bPaced = true, bUnpaced = true;
    std::vector<std::string> chips;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--unpaced-only")
            bPaced = false;
        else if (strArg == "--paced-only")
            bUnpaced = false;
        else
            chips.push_back(strArg);
    }
    if (chips.empty())
        chips = {"PIC16F84A", "PIC18F452", "SPI 128Kx8"};
    // A directory of this run's own: a second run at the same time removes only its own at the end.
    std::filesystem::path dir;
    for (unsigned nTry = 0;; ++nTry) {
        const auto nStamp = static_cast<unsigned long long>(Clock::now().time_since_epoch().count());
        dir = std::filesystem::temp_directory_path() /
              ("zelkor-bench-line-" + std::to_string(nStamp) + "-" + std::to_string(nTry));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec))
            break;
        if (ec || nTry > 100) {
            std::fprintf(stderr, "bench_line: no directory of its own under %s\n",
                         std::filesystem::temp_directory_path().string().c_str());
            return 1;
        }
    }
    int nStatus = 0;
    if (bUnpaced)
        nStatus = RunUnpaced(dir);
    if (bPaced && nStatus == 0)
        nStatus = RunPaced(chips, dir);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return nStatus;
}
