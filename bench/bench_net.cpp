// The host on a network serial port, side by side with what the line alone allows.
//
// Paced (two-way 19 200 baud line model of the pseudo-terminal simulator): the host runs read and
// program of PIC16F84A on the simulator's pseudo-terminal directly, then through a real ser2net on
// 127.0.0.1 in raw mode (net:) and with RFC 2217 (rfc2217://). A bare client then replays the
// same conversation on a fresh paced simulator's pseudo-terminal: it sends each request as soon
// as the replies before it are in, with no queues, threads, network or server in between.
// "host/line" is the ratio of the two times.
//
//   bench_net [CHIP]     default PIC16F84A; needs /usr/sbin/ser2net
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"
#include "bench/BenchImage.h"
#include "chips/Catalogue.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const char kSer2Net[] = "/usr/sbin/ser2net";

// Its answers are fixed at construction: the Vdd combo stands on "+5V" and dialogs are confirmed,
// so a run never waits for a person.
class CBenchHost : public CSilentHost {
public:
    CBenchHost() {
        m_nComboSel = 1;
        m_bDialogsOk = true;
    }
};

// One traced byte and its direction. No times are kept: the order of the steps is all the replay
// needs to know when it may send.
struct CStep {
    bool bSent;
    BYTE by;
};

// pContext has to be the step vector that RunHost installs as the trace context; bytes of both
// directions land in it in the order they are traced.
void TraceStep(void* pContext, int bSent, BYTE by) {
    static_cast<std::vector<CStep>*>(pContext)->push_back({bSent != 0, by});
}

// strNote is filled only when the run fails. The steps of a failed run may stop midway, so main
// replays them only when bOk is set.
struct CHostRun {
    bool bOk = false;
    double dSeconds = 0;
    std::vector<CStep> steps;
    std::string strNote;
};

// Runs one operation on strDevice, which may be a pseudo-terminal path or a network name. The
// clock covers just the load or read call, not opening the port, selecting the chip or stopping
// the threads.
CHostRun RunHost(int nChip, bool bProgram, const std::string& strHex, const std::string& strDir,
                 const std::string& strDevice) {
    CBenchHost host;
    host.m_strEdit = strHex;
    CZelkorDlg dlg(&host);
    dlg.m_bSettingsOff = true;
    dlg.m_szAppDir = strDir;
    dlg.m_pfnStartEditor = [](const std::string&) { return true; };
    CHostRun run;
    if (!dlg.StartThreads(strDevice)) {
        run.strNote = "the port did not open";
        return run;
    }
    dlg.m_bPortOpen = 1;
    dlg.m_nChipIndex = static_cast<WORD>(nChip);
    dlg.SelectChip();
    dlg.m_nVddIndex = 1;
    // Installed after the port is open and the chip selected, so the recorded steps cover the same
    // stretch as the clock started below.
    dlg.m_pfnTraceByte = &TraceStep;
    dlg.m_pTraceContext = &run.steps;
    const Clock::time_point t0 = Clock::now();
    if (bProgram)
        dlg.OnLoad();
    else
        dlg.OnRead();
    run.dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    dlg.StopThreads();
    run.bOk = dlg.m_nOutcome == EOutcome::kDone;
    // The last message box explains a failure best; the status line stands in when no box was
    // shown.
    if (!run.bOk)
        run.strNote = host.m_strLastBox.empty() ? dlg.m_strLastStatus : host.m_strLastBox;
    return run;
}

// The conversation without the host: each run of bytes sent goes out in one write once the
// replies before it are in. false when the peer answered otherwise.
bool Replay(const std::string& strDevice, const std::vector<CStep>& steps, double& dSeconds) {
    std::unique_ptr<CSerialPort> pPort = CreateSystemSerialPort("");
    if (!pPort->Open(strDevice))
        return false;
    // Nothing sets this event; it is here because WaitEvent takes one, so any result other than
    // kReceived ends the replay as failed.
    CEvent stop(false, true);
    std::vector<BYTE> batch, received;
    size_t nTaken = 0;
    bool bSame = true;
    const Clock::time_point t0 = Clock::now();
    // Example: for sent A, sent B, received C, received D, sent E, the bytes A and B gather in the
    // batch and go out in one write when C is reached; E is not sent until D is in.
    for (const CStep& step : steps) {
        if (step.bSent) {
            batch.push_back(step.by);
            continue;
        }
        if (!batch.empty()) {
            pPort->Write(batch.data(), static_cast<int>(batch.size()));
            batch.clear();
        }
        // received only grows and nTaken indexes the next unchecked byte, so equality means
        // nothing is left over. One read may bring several replies; the steps after it then skip
        // the wait. A read of 0 bytes just waits again.
        while (nTaken == received.size()) {
            if (pPort->WaitEvent(stop) != CSerialPort::kReceived)
                return false;
            BYTE buffer[4096];
            const int n = pPort->Read(buffer, static_cast<int>(sizeof buffer));
            if (n < 0)
                return false;
            received.insert(received.end(), buffer, buffer + n);
        }
        // A wrong byte does not end the replay; it only makes the result false, and the caller
        // then drops the time.
        bSame = bSame && received[nTaken] == step.by;
        ++nTaken;
    }
    // Bytes sent after the last reply have no received step to flush them, so they go out here.
    if (!batch.empty())
        pPort->Write(batch.data(), static_cast<int>(batch.size()));
    dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    pPort->Close();
    return bSame;
}

// Binding to port 0 lets the kernel pick an unused one, and getsockname reads it back. The socket
// is closed so that the server can bind the port itself.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &nLen);
    close(fd);
    return ntohs(addr.sin_port);
}

// ser2net in front of the device, until the object goes.
class CServer {
public:
    CServer(const std::filesystem::path& dir, bool bTelnet, const std::string& strDevice) {
        m_nPort = FreePort();
        const std::string strConfig = (dir / "ser2net.yaml").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the child reads it. nodelay and the disabled chardelay keep ser2net from holding bytes
        // back to gather them, which would be charged to the host.
        std::ofstream(strConfig) << "connection: &bench\n  accepter: " << (bTelnet ? "telnet(rfc2217)," : "")
                                 << "tcp(nodelay),127.0.0.1," << m_nPort << "\n  connector: serialdev,"
                                 << strDevice << ",19200n81,local\n  options:\n    chardelay: false\n";
        m_pid = fork();
        if (m_pid == 0) {
            // With -n the server stays in the foreground, so m_pid remains its process and the
            // destructor can stop it.
            execl(kSer2Net, kSer2Net, "-n", "-u", "-c", strConfig.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied
            // from the parent, which would otherwise print pending output twice.
            _exit(127);
        }
        // Up once it takes a connection.
        for (int i = 0; i < 250; ++i) {
            // Each try uses a new socket and closes it at once; 250 tries with 20 ms between them
            // bound the wait to about 5 s.
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(m_nPort));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool bUp = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            close(fd);
            if (bUp)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_strName = (bTelnet ? "rfc2217://127.0.0.1:" : "net:127.0.0.1:") + std::to_string(m_nPort);
    }
    ~CServer() {
        // After a failed fork m_pid is -1, and kill with -1 would signal every process this user
        // may signal. The waitpid reaps the child and makes sure it has let go of the device.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Name() const { return m_strName; }

private:
    pid_t m_pid = -1;
    int m_nPort = 0;
    std::string m_strName;
};

} // namespace

int main(int argc, char** argv) {
    const std::string strChip = argc > 1 ? argv[1] : "PIC16F84A";
    const int nChip = FindChipByName(strChip.c_str());
    if (nChip < 0 || access(kSer2Net, X_OK) != 0) {
        std::fprintf(stderr, "bench_net: %s\n", nChip < 0 ? "no such chip" : "ser2net is missing");
        return 2;
    }
    // The process id keeps runs going on at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_net-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string strHex = (dir / "image.hex").string();
    std::ofstream(strHex, std::ios::binary) << FullImage(ChipRow(nChip));
    // Writing to a connection the server has closed then returns an error instead of ending the
    // benchmark.
    std::signal(SIGPIPE, SIG_IGN);

    int nStatus = 0;
    std::printf("Paced, two-way 19 200 baud line; line = the bare replay on the simulator's pty\n");
    std::printf("%-12s %-9s %-8s %9s %9s %9s %10s\n", "chip", "route", "op", "bytes", "host s", "line s",
                "host/line");
    for (const char* pszRoute : {"pty", "net:", "rfc2217:"}) {
        for (bool bProgram : {false, true}) {
            // A new simulator for each case, so nothing programmed by one case carries over into
            // the next.
            CSimulator sim;
            sim.SetSocketChip(nChip);
            CSimPtyRunner runner(sim);
            if (!runner.Start(true)) {
                std::fprintf(stderr, "bench_net: no pseudo-terminal\n");
                return 1;
            }
            const std::string strRoute = pszRoute;
            std::unique_ptr<CServer> pServer;
            if (strRoute != "pty")
                pServer = std::make_unique<CServer>(dir, strRoute == "rfc2217:", runner.SlavePath());
            const CHostRun host = RunHost(nChip, bProgram, strHex, dir.string(),
                                          pServer ? pServer->Name() : runner.SlavePath());
            // The server goes first, as it holds the slave side of the runner's pseudo-terminal.
            pServer.reset();
            runner.Stop();

            // The replay starts from the same state as the host did: a fresh simulator with the
            // same chip.
            CSimulator simBare;
            simBare.SetSocketChip(nChip);
            CSimPtyRunner runnerBare(simBare);
            double dLine = 0;
            const bool bBare =
                host.bOk && runnerBare.Start(true) && Replay(runnerBare.SlavePath(), host.steps, dLine);
            if (!host.bOk || !bBare) {
                std::fprintf(stderr, "bench_net: %s %s failed: %s\n", pszRoute, bProgram ? "program" : "read",
                             host.bOk ? "the bare replay got other replies" : host.strNote.c_str());
                nStatus = 1;
                // One failed case does not stop the others; it shows in the exit status.
                continue;
            }
            // The byte count covers both directions. A host time of 10.50 s against a line time of
            // 10.00 s prints 1.0500, that is 5 % on top of the line.
            std::printf("%-12s %-9s %-8s %9zu %9.2f %9.2f %10.4f\n", strChip.c_str(), pszRoute,
                        bProgram ? "program" : "read", host.steps.size(), host.dSeconds, dLine,
                        host.dSeconds / dLine);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir);
    return nStatus;
}
