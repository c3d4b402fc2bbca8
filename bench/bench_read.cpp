// Reading the largest chips through the simulator on a pseudo-terminal, with the host's real link
// threads and report file.
//
// Unpaced run: the simulator answers as fast as the pty takes the bytes; the figures are the bytes
// per second the host takes in and the CPU time the process spends (all threads) and the main
// thread alone.
//
// Paced run: the simulator sends its replies at the line rate of 19 200 baud (10 bits a byte). The
// pure line time is the number of bytes exchanged in both directions times the byte time; the ratio
// of the total time to it shows what the run adds. The same conversation replayed by a bare client
// on the same paced simulator gives the simulator's own share of that (its pacing runs on a shared
// machine's timers); the ratio of the two is the host's share.
//
//   bench_read [CHIP ...]      chip names as in the chip list; default: SPI 128Kx8 and PIC18F8720
//   bench_read --unpaced ...   the unpaced runs only
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kByteSeconds = 10.0 / 19200.0;

// A window nobody looks at: boxes are answered with OK and remembered.
// Every box answered with OK, the Vdd combo on "+5V".
class CBenchHost : public CSilentHost {
public:
    CBenchHost() { m_nComboSel = 1; }
};

// Bytes in both directions, and the exchanges they formed (what the host sent, then how many reply
// bytes came before it sent again), so that a bare client can replay the same conversation.
struct CExchange {
    std::vector<BYTE> sent;
    size_t nReplies = 0;
};
struct CByteCount {
    unsigned long long nSent = 0;
    unsigned long long nReceived = 0;
    std::vector<CExchange> exchanges;
};

void CountByte(void* pContext, int bSent, BYTE by) {
    CByteCount* pCount = static_cast<CByteCount*>(pContext);
    if (bSent) {
        ++pCount->nSent;
        if (pCount->exchanges.empty() || pCount->exchanges.back().nReplies != 0)
            pCount->exchanges.emplace_back();
        pCount->exchanges.back().sent.push_back(by);
    } else {
        ++pCount->nReceived;
        if (!pCount->exchanges.empty())
            ++pCount->exchanges.back().nReplies;
    }
}

bool NoEditor(const std::string&) {
    return true;
}

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A chip that is not blank, so that the report holds varied digits.
void FillChip(CSimulator& sim, int nChip) {
    sim.SetSocketChip(nChip);
    const CChipRow& row = ChipRow(nChip);
    for (uint32_t n = 0; n < row.nProgSize; ++n)
        sim.SetCellAt(2 * n, static_cast<WORD>(row.bByteCells ? (n * 7) & 0xFF : n * 7));
}

struct CRun {
    bool bOk = false;
    std::string strNote;
    CByteCount count;
    double dSeconds = 0;
    double dProcessCpu = 0;
    double dThreadCpu = 0;
    unsigned long long nReportSize = 0;
};

CRun ReadOnce(int nChip, bool bPaced) {
    CRun run;
    const std::string strDir =
        (std::filesystem::temp_directory_path() /
         ("zelkor-bench-read-" + std::to_string(getpid()) + "-" + std::to_string(nChip)))
            .string();
    std::filesystem::create_directories(strDir);

    CSimulator sim;
    FillChip(sim, nChip);
    CSimPtyRunner runner(sim);
    if (!runner.Start(bPaced)) {
        run.strNote = "no pseudo-terminal";
        return run;
    }

    CBenchHost host;
    {
        CZelkorDlg dlg(&host);
        dlg.m_szAppDir = strDir;
        dlg.m_pfnStartEditor = &NoEditor;
        dlg.m_pfnTraceByte = &CountByte;
        dlg.m_pTraceContext = &run.count;
        if (!dlg.StartThreads(runner.SlavePath())) {
            run.strNote = "the link did not open the pty";
            return run;
        }
        dlg.m_bPortOpen = 1;
        dlg.m_nChipIndex = static_cast<WORD>(nChip);

        const double dProcess0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double dThread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const Clock::time_point start = Clock::now();
        dlg.OnRead();
        run.dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.dThreadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - dThread0;
        run.dProcessCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - dProcess0;
        run.bOk = host.m_strStatus == "Чтение завершено.";
        run.strNote = run.bOk ? std::string() : host.m_strLastBox + " / " + host.m_strStatus;
        dlg.StopThreads();
    }
    runner.Stop();
    std::error_code ec;
    run.nReportSize = std::filesystem::file_size(std::filesystem::path(strDir) / "Read.txt", ec);
    std::filesystem::remove_all(strDir, ec);
    return run;
}

// The same conversation by a bare client on the pty: no link threads, no protocol layer, no
// report; what is left is the simulator's own pacing.
double ReplayOnce(int nChip, const std::vector<CExchange>& exchanges, bool bPaced) {
    CSimulator sim;
    FillChip(sim, nChip);
    CSimPtyRunner runner(sim);
    if (!runner.Start(bPaced))
        return -1;
    const int fd = open(runner.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    std::vector<BYTE> buffer(4096);
    const Clock::time_point start = Clock::now();
    for (const CExchange& exchange : exchanges) {
        if (write(fd, exchange.sent.data(), exchange.sent.size()) !=
            static_cast<ssize_t>(exchange.sent.size()))
            break;
        for (size_t nLeft = exchange.nReplies; nLeft > 0;) {
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, 3000) <= 0)
                return -1;
            const ssize_t n = read(fd, buffer.data(), std::min(buffer.size(), nLeft));
            if (n > 0)
                nLeft -= static_cast<size_t>(n);
        }
    }
    const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(fd);
    runner.Stop();
    return dSeconds;
}

} // namespace

int main(int argc, char** argv) {
    bool bPacedToo = true;
    std::vector<int> chips;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unpaced") == 0) {
            bPacedToo = false;
            continue;
        }
        const int nChip = FindChipByName(argv[i]);
        if (nChip < 0) {
            std::fprintf(stderr, "bench_read: no chip named \"%s\" in the chip list\n", argv[i]);
            return 2;
        }
        chips.push_back(nChip);
    }
    if (chips.empty())
        chips = {FindChipByName("SPI 128Kx8"), FindChipByName("PIC18F8720")};

    std::printf("Unpaced (the simulator answers at once):\n");
    std::printf("%-12s %9s %9s %10s %10s %11s %11s\n", "chip", "bytes in", "seconds", "bytes/s", "report",
                "cpu proc s", "cpu main s");
    for (int nChip : chips) {
        const CRun run = ReadOnce(nChip, false);
        std::printf("%-12s %9llu %9.3f %10.0f %10llu %11.3f %11.3f %s\n", ChipRow(nChip).pszName,
                    run.count.nReceived, run.dSeconds,
                    static_cast<double>(run.count.nReceived) / run.dSeconds, run.nReportSize, run.dProcessCpu,
                    run.dThreadCpu, run.bOk ? "" : run.strNote.c_str());
    }
    if (!bPacedToo)
        return 0;

    std::printf("\nPaced at 19 200 baud (replies one byte time apart); \"bare\" is the same conversation\n"
                "replayed by a client without the host:\n");
    std::printf("%-12s %9s %9s %9s %9s %9s %11s\n", "chip", "bytes", "line s", "host s", "bare s",
                "host/line", "host/bare");
    for (int nChip : chips) {
        const CRun run = ReadOnce(nChip, true);
        const double dBare = ReplayOnce(nChip, run.count.exchanges, true);
        const unsigned long long nBytes = run.count.nSent + run.count.nReceived;
        const double dLine = static_cast<double>(nBytes) * kByteSeconds;
        std::printf("%-12s %9llu %9.2f %9.2f %9.2f %9.4f %11.4f %s\n", ChipRow(nChip).pszName, nBytes, dLine,
                    run.dSeconds, dBare, run.dSeconds / dLine, run.dSeconds / dBare,
                    run.bOk ? "" : run.strNote.c_str());
    }
    return 0;
}
