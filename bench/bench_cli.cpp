// zelkor-cli's commands that walk a HEX file, side by side with srec_cat on the same file: wall
// time and peak resident memory of each process (from wait4, as /usr/bin/time reports them).
//
// Files, written to a temporary folder and removed at the end:
//   - a 128 KiB PIC18F8720 image (program memory and the configuration bytes);
//   - 16 MiB of data over the whole 24-bit address space in 16-byte records (a 45 MiB text);
//   - a 1 GiB text (the 16 MiB written again and again under type-04 records whose high byte
//     counts up, so that srec_cat sees no address twice); left out with --no-big;
//   - the read image of the largest chip (SPI 128Kx8), programmed on the simulator first.
// Each zelkor-cli command runs as a child with its output to /dev/null, the best of a few runs;
// srec_cat reads the same file (`srec_cat FILE -intel -o /dev/null -binary`, and for the read
// image writes it back as Intel HEX). srec_cat's time includes its start as a process, and so
// does zelkor-cli's.
//
//   bench_cli [--no-big]
#include "hex/HexRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct CRun {
    double dSeconds = 1e9;
    double dPeakMiB = 0;
    int nExit = -1;
};

// Runs the command with its input and output on /dev/null: the best wall time of nRuns and the
// largest peak resident size.
CRun Run(const std::vector<std::string>& args, int nRuns) {
    CRun best;
    for (int i = 0; i < nRuns; ++i) {
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (std::string& str : copy)
            argv.push_back(str.data());
        argv.push_back(nullptr);
        const auto t0 = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            FILE* pNull = std::fopen("/dev/null", "r+");
            if (!pNull)
                _exit(127);
            dup2(fileno(pNull), 0);
            dup2(fileno(pNull), 1);
            dup2(fileno(pNull), 2);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int nStatus = 0;
        rusage usage{};
        if (pid < 0 || wait4(pid, &nStatus, 0, &usage) != pid)
            return best;
        best.dSeconds = std::min(best.dSeconds, std::chrono::duration<double>(Clock::now() - t0).count());
        best.dPeakMiB = std::max(best.dPeakMiB, static_cast<double>(usage.ru_maxrss) / 1024.0);
        best.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    }
    return best;
}

void WriteRecords(std::ofstream& out, uint32_t nFirst, uint32_t nBytes, uint32_t nUpperHigh,
                  std::mt19937& random) {
    std::vector<BYTE> data(16);
    for (uint32_t nOffset = nFirst; nOffset < nFirst + nBytes; nOffset += 16) {
        if ((nOffset & 0xFFFF) == 0 || nOffset == nFirst)
            out << FormatHexRecord(4, 0, {static_cast<BYTE>(nUpperHigh), static_cast<BYTE>(nOffset >> 16)});
        for (BYTE& by : data)
            by = static_cast<BYTE>(random());
        out << FormatHexRecord(0, nOffset, data);
    }
}

// The PIC18F8720 image: 128 KiB of program memory and its configuration bytes.
void WritePic18Image(const std::string& strPath) {
    std::mt19937 random(8720);
    std::ofstream out(strPath, std::ios::binary);
    WriteRecords(out, 0, 128 * 1024, 0, random);
    out << FormatHexRecord(4, 0, {0x00, 0x30});
    out << FormatHexRecord(
        0, 0, {0x00, 0x22, 0x0F, 0x0F, 0x00, 0x81, 0x85, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40});
    out << FormatHexRecord(1, 0, {});
}

// 16 MiB of data, written nCopies times, copy k under type-04 records whose high byte is k.
void WriteData(const std::string& strPath, int nCopies, uint64_t nMaxSize) {
    std::mt19937 random(16);
    std::ofstream out(strPath, std::ios::binary);
    for (int k = 0; k < nCopies; ++k) {
        for (uint32_t nSegment = 0; nSegment < 256; ++nSegment) {
            if (static_cast<uint64_t>(out.tellp()) + 0x20000 > nMaxSize)
                break;
            WriteRecords(out, nSegment << 16, 0x10000, static_cast<uint32_t>(k), random);
        }
    }
    out << FormatHexRecord(1, 0, {});
}

void PrintRow(const char* pszFile, const char* pszCommand, const CRun& host, const CRun* pSrec) {
    std::printf("%-13s %-22s %9.3f %8.1f %4d", pszFile, pszCommand, host.dSeconds, host.dPeakMiB, host.nExit);
    if (pSrec)
        std::printf(" %10.3f %8.1f %7.1fx\n", pSrec->dSeconds, pSrec->dPeakMiB,
                    pSrec->dSeconds / host.dSeconds);
    else
        std::printf(" %10s %8s %8s\n", "-", "-", "-");
}

} // namespace

int main(int argc, char** argv) {
    const bool bBig = !(argc > 1 && std::strcmp(argv[1], "--no-big") == 0);
    const std::string strCli = ZELKOR_CLI_PATH;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelkor-bench-cli";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string strPic18 = (dir / "pic18f8720.hex").string();
    const std::string strData = (dir / "data16m.hex").string();
    const std::string strBig = (dir / "big1g.hex").string();
    WritePic18Image(strPic18);
    WriteData(strData, 1, UINT64_MAX);

    auto Srec = [](const std::string& strPath, int nRuns) {
        return Run({"srec_cat", strPath, "-intel", "-o", "/dev/null", "-binary"}, nRuns);
    };
    auto Cli = [&](const std::string& strPath, const char* pszCommand, int nRuns) {
        return Run({strCli, "--no-settings", "-c", "PIC18F8720", "-f", strPath, pszCommand}, nRuns);
    };
    // On the simulator, the chip kept in a state file between runs: verify compares with what
    // program wrote.
    const std::string strPicState = (dir / "pic18-state.hex").string();
    auto Sim = [&](const std::string& strPath, const char* pszCommand, int nRuns) {
        return Run({strCli, "--no-settings", "-q", "-y", "-p", "sim", "-c", "PIC18F8720", "--sim-state",
                    strPicState, "-f", strPath, pszCommand},
                   nRuns);
    };

    std::printf("%-13s %-22s %9s %8s %4s %10s %8s %8s\n", "file", "zelkor-cli", "seconds", "peak MiB", "exit",
                "srec_cat s", "peak MiB", "ratio");
    const CRun srecPic18 = Srec(strPic18, 5);
    PrintRow("128 KiB PIC18", "check", Cli(strPic18, "check", 5), &srecPic18);
    PrintRow("128 KiB PIC18", "decode", Cli(strPic18, "decode", 5), &srecPic18);
    PrintRow("128 KiB PIC18", "program -p sim", Sim(strPic18, "program", 3), nullptr);
    PrintRow("128 KiB PIC18", "verify -p sim", Sim(strPic18, "verify", 3), nullptr);
    const CRun srecData = Srec(strData, 3);
    PrintRow("16 MiB data", "check", Cli(strData, "check", 3), &srecData);
    PrintRow("16 MiB data", "decode", Cli(strData, "decode", 3), &srecData);

    // The largest chip: programmed from a full image on the simulator, then read as an image.
    const std::string strState = (dir / "state.hex").string();
    const std::string strSpi = (dir / "spi128k.hex").string();
    {
        std::mt19937 random(128);
        std::ofstream out(strSpi, std::ios::binary);
        std::vector<BYTE> data(16);
        for (uint32_t nOffset = 0; nOffset < 0x40000; nOffset += 16) {
            if ((nOffset & 0xFFFF) == 0)
                out << FormatHexRecord(4, 0, {0, static_cast<BYTE>(nOffset >> 16)});
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = i % 2 ? 0 : static_cast<BYTE>(random());
            out << FormatHexRecord(0, nOffset, data);
        }
        out << FormatHexRecord(1, 0, {});
    }
    const CRun programmed = Run({strCli, "--no-settings", "-q", "-y", "-p", "sim", "-c", "SPI 128Kx8",
                                 "--sim-state", strState, "-f", strSpi, "program"},
                                1);
    if (programmed.nExit != 0) {
        std::fprintf(stderr, "bench_cli: programming SPI 128Kx8 on the simulator failed (%d)\n",
                     programmed.nExit);
    } else {
        const std::string strRead = (dir / "read.hex").string();
        const CRun read = Run({strCli, "--no-settings", "-q", "-y", "-p", "sim", "-c", "SPI 128Kx8",
                               "--sim-state", strState, "read", "--format", "hex", "-o", strRead},
                              5);
        const CRun readReport = Run({strCli, "--no-settings", "-q", "-y", "-p", "sim", "-c", "SPI 128Kx8",
                                     "--sim-state", strState, "read", "-o", (dir / "read.txt").string()},
                                    5);
        const CRun srecRead =
            Run({"srec_cat", strRead, "-intel", "-o", (dir / "srec.hex").string(), "-intel"}, 5);
        PrintRow("SPI 128Kx8", "read --format hex", read, &srecRead);
        PrintRow("SPI 128Kx8", "read (the report)", readReport, &srecRead);
    }

    if (bBig) {
        std::filesystem::remove(strData);
        WriteData(strBig, 64, uint64_t{1} << 30);
        const CRun srecBig = Srec(strBig, 1);
        PrintRow("1 GiB", "check", Cli(strBig, "check", 1), &srecBig);
        PrintRow("1 GiB", "decode", Cli(strBig, "decode", 1), &srecBig);
        PrintRow("1 GiB", "program -p sim", Sim(strBig, "program", 1), &srecBig);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
