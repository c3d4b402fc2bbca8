// Several programmers at once: zelkor-cli batch programming PIC18F452 units on paced simulators.
//
// The simulators run in this program, each on its own pseudo-terminal at the line rate of 19 200
// baud with the programming time of a real chip; zelkor-cli batch runs as a child process on their
// terminals, so that its CPU time (user + system, from the child's resource use) is the host's
// alone. One unit on one port first, then one unit on each of N ports at once: the wall time of
// the set against the single unit, and the host's CPU per port as a share of one core.
//
//   bench_batch [PORTS [WORDS]]   PORTS simulators (default 8), WORDS program words in the
//                                 image (default 4096; the chip holds 16384)
#include "chips/Catalogue.h"
#include "hex/HexRecord.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct CRun {
    double dWallSeconds = 0;
    double dCpuSeconds = 0;
    int nExit = -1;
};

// One zelkor-cli batch over the given terminals; its output goes to /dev/null.
CRun RunBatch(const std::vector<std::string>& ports, const std::string& strHex, const std::string& strDir) {
    std::string strPorts;
    for (const std::string& strPort : ports)
        strPorts += (strPorts.empty() ? "" : ",") + strPort;
    std::vector<std::string> args = {ZELKOR_CLI_PATH, "batch", "-p",   strPorts, "-c",
                                     "PIC18F452",     "-f",    strHex, "--log",  strDir + "/batch.log",
                                     "program"};
    std::vector<char*> argv;
    for (std::string& str : args)
        argv.push_back(str.data());
    argv.push_back(nullptr);
    CRun run;
    const auto tStart = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* pNull = std::fopen("/dev/null", "r+");
        if (!pNull)
            _exit(127);
        dup2(fileno(pNull), 0);
        dup2(fileno(pNull), 1);
        dup2(fileno(pNull), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int nStatus = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &nStatus, 0, &usage) != pid)
        return run;
    run.dWallSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    run.dCpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return run;
}

int ChipIndex(const char* pszName) {
    for (int i = 0; i < kChipCount; ++i)
        if (std::strcmp(ChipRow(i).pszName, pszName) == 0)
            return i;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const int nPorts = argc > 1 ? std::atoi(argv[1]) : 8;
    const int nWords = argc > 2 ? std::atoi(argv[2]) : 4096;
    const int nChip = ChipIndex("PIC18F452");
    if (nPorts < 1 || nWords < 1 || nWords > 16384 || nChip < 0) {
        std::fprintf(stderr, "usage: bench_batch [PORTS [WORDS]]\n");
        return 2;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_batch." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::map<uint32_t, BYTE> image;
    for (int i = 0; i < nWords; ++i) {
        image[static_cast<uint32_t>(2 * i)] = static_cast<BYTE>(i * 7);
        image[static_cast<uint32_t>(2 * i + 1)] = static_cast<BYTE>((i >> 3) & 0xFF);
    }
    const std::string strHex = (dir / "image.hex").string();
    std::ofstream(strHex, std::ios::binary) << FormatHexImage(image);

    std::vector<std::unique_ptr<CSimulator>> sims;
    std::vector<std::unique_ptr<CSimPtyRunner>> runners;
    std::vector<std::string> ports;
    for (int i = 0; i < nPorts; ++i) {
        sims.push_back(std::make_unique<CSimulator>());
        sims.back()->SetSocketChip(nChip);
        sims.back()->m_nProgramMicrosPerWord = kDefaultProgramMicrosPerWord;
        runners.push_back(std::make_unique<CSimPtyRunner>(*sims.back()));
        if (!runners.back()->Start(true)) {
            std::fprintf(stderr, "bench_batch: no pseudo-terminal\n");
            return 1;
        }
        ports.push_back(runners.back()->SlavePath());
    }
    auto fresh = [&] {
        for (auto& pSim : sims) {
            std::lock_guard<std::mutex> lock(pSim->m_mutex);
            pSim->SetSocketChip(nChip);
        }
    };

    std::printf("PIC18F452, %d program words, paced simulators (%u us per word)\n", nWords,
                kDefaultProgramMicrosPerWord);
    const CRun one = RunBatch({ports[0]}, strHex, dir.string());
    fresh();
    const CRun all = RunBatch(ports, strHex, dir.string());
    for (auto& pRunner : runners)
        pRunner->Stop();
    std::filesystem::remove_all(dir);
    if (one.nExit != 0 || all.nExit != 0) {
        std::fprintf(stderr, "bench_batch: a batch failed (exit %d, %d)\n", one.nExit, all.nExit);
        return 1;
    }
    std::printf("1 port:  %.2f s wall, host CPU %.3f s (%.2f %% of a core)\n", one.dWallSeconds,
                one.dCpuSeconds, 100.0 * one.dCpuSeconds / one.dWallSeconds);
    std::printf(
        "%d ports: %.2f s wall (%+.1f %% against one unit), host CPU %.3f s, per port %.3f s (%.2f %% of a "
        "core)\n",
        nPorts, all.dWallSeconds, 100.0 * (all.dWallSeconds - one.dWallSeconds) / one.dWallSeconds,
        all.dCpuSeconds, all.dCpuSeconds / nPorts, 100.0 * all.dCpuSeconds / nPorts / all.dWallSeconds);
    return 0;
}
