// The HEX check and the word reader over large files, side by side with srec_cat on the same file.
//
// Writes a PIC18 file of the given size in KiB of data (16-byte records, a type-04 record every
// 64 KiB, CR LF), once with regular data (a repeating pattern) and once with random data, then
// times the check and a walk of the reader over all words, and srec_cat reading the same file
// (`srec_cat FILE -intel -o /dev/null -binary`), each the best of several runs. The ratio is
// srec_cat's time over the host's check plus read; srec_cat's time includes its start as a
// process (a few milliseconds). The figures are CPU-bound: the file is in the page cache after the
// first run.
//
// Then the largest regular file goes through zelkor-cli on the built-in simulator as a user runs
// it: verify on a blank PIC18F8720, then program (which verifies twice). The file fills every
// segment of the 24-bit space, so most of it lies outside the chip (the question is answered with
// -y) and segments follow the data EEPROM's; each run must end "done with exceptions", never with
// a failure or a programmer that does not answer. The bench fails otherwise.
//
//   bench_hex [KIB ...]          default: 16384 (the whole 24-bit address space)
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

// Boxes and status texts go to standard error, where a failing file shows why.
class CBenchHost : public CSilentHost {
public:
    int ShowMessageBox(const std::string& strText, unsigned nType) override {
        std::fprintf(stderr, "box: %s\n", strText.c_str());
        return CSilentHost::ShowMessageBox(strText, nType);
    }
    void ShowStatusText(const std::string& strText) override {
        std::fprintf(stderr, "status: %s\n", strText.c_str());
        CSilentHost::ShowStatusText(strText);
    }
};

std::string MakeFile(unsigned nKiB, bool bRandom) {
    std::mt19937 random(20261218);
    std::string strText;
    std::vector<BYTE> data(16);
    for (uint32_t nOffset = 0; nOffset < nKiB * 1024; nOffset += 16) {
        if ((nOffset & 0xFFFF) == 0)
            strText += FormatHexRecord(4, 0, {0, static_cast<BYTE>(nOffset >> 16)});
        for (uint32_t i = 0; i < 16; ++i)
            data[i] = static_cast<BYTE>(bRandom ? random() : (nOffset + i) * 7);
        strText += FormatHexRecord(0, nOffset, data);
    }
    return strText + FormatHexRecord(1, 0, {});
}

// One zelkor-cli run on the built-in simulator with every box answered OK: its wall time, and
// whether its outcome line is the expected one (standard error, one line per outcome with -q).
bool RunCliOnSim(const std::filesystem::path& dir, const std::string& strHex, const char* pszCommand,
                 double& dSeconds) {
    const std::string strErr = (dir / "cli.err").string();
    const std::string strCommand = std::string("'") + ZELKOR_CLI_PATH +
                                   "' --no-settings -q -y -p sim -c PIC18F8720 --sim-state '" +
                                   (dir / "chip.hex").string() + "' -f '" + strHex + "' " + pszCommand +
                                   " >/dev/null 2>'" + strErr + "'";
    const auto t0 = Clock::now();
    const int nStatus = std::system(strCommand.c_str());
    dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::ifstream err(strErr);
    std::string strLine;
    std::getline(err, strLine);
    const std::string strExpected = std::string("zelkor-cli: ") + pszCommand + " done with exceptions";
    if (nStatus != 0 && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1 && strLine.rfind(strExpected, 0) == 0)
        return true;
    std::fprintf(stderr, "zelkor-cli %s: status %d: %s\n", pszCommand, nStatus, strLine.c_str());
    return false;
}

double Seconds(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double>(t1 - t0).count();
}

// Best time of srec_cat reading the file; 0 when it does not run.
double TimeSrecCat(const std::string& strPath) {
    const std::string strCommand = "srec_cat '" + strPath + "' -intel -o /dev/null -binary";
    double dBest = 1e9;
    for (int nRun = 0; nRun < kRuns; ++nRun) {
        const auto t0 = Clock::now();
        if (std::system(strCommand.c_str()) != 0)
            return 0;
        dBest = std::min(dBest, Seconds(t0, Clock::now()));
    }
    return dBest;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {16384};

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelkor-bench-hex";
    std::filesystem::create_directories(dir);
    CBenchHost host;
    host.m_strEdit = (dir / "bench.hex").string();
    CZelkorDlg dlg(&host);
    // A PIC18 part of 64K words, chosen as every operation's pre-check takes the chip.
    dlg.m_nChipIndex = static_cast<WORD>(FindChipByName("PIC18F6720"));
    dlg.SelectChip();

    std::printf("%-7s %9s %9s %9s %9s %9s %11s %8s\n", "data", "KiB", "text MiB", "check ms", "read ms",
                "total ms", "srec_cat ms", "ratio");
    for (unsigned nKiB : sizes) {
        for (bool bRandom : {false, true}) {
            const std::string strText = MakeFile(nKiB, bRandom);
            std::ofstream(host.m_strEdit, std::ios::binary) << strText;
            double dCheck = 1e9, dRead = 1e9, dTotal = 1e9;
            for (int nRun = 0; nRun < kRuns; ++nRun) {
                const auto t0 = Clock::now();
                if (!dlg.CheckHexFile())
                    return 1;
                const auto t1 = Clock::now();
                WORD w = 0;
                unsigned long nWords = 0;
                dlg.m_hex.Seek(0);
                while (dlg.ReadHexWord(&w) && !dlg.m_hex.Eof())
                    ++nWords;
                const auto t2 = Clock::now();
                dlg.ReleaseHexText();
                if (nWords != nKiB * 512ul) {
                    std::fprintf(stderr, "read %lu words, expected %lu\n", nWords, nKiB * 512ul);
                    return 1;
                }
                dCheck = std::min(dCheck, Seconds(t0, t1));
                dRead = std::min(dRead, Seconds(t1, t2));
                dTotal = std::min(dTotal, Seconds(t0, t2));
            }
            const double dSrec = TimeSrecCat(host.m_strEdit);
            const double dMiB = static_cast<double>(strText.size()) / (1024.0 * 1024.0);
            if (dSrec > 0)
                std::printf("%-7s %9u %9.2f %9.2f %9.2f %9.2f %11.2f %7.1fx\n",
                            bRandom ? "random" : "regular", nKiB, dMiB, dCheck * 1e3, dRead * 1e3,
                            dTotal * 1e3, dSrec * 1e3, dSrec / dTotal);
            else
                std::printf("%-7s %9u %9.2f %9.2f %9.2f %9.2f %11s %8s\n", bRandom ? "random" : "regular",
                            nKiB, dMiB, dCheck * 1e3, dRead * 1e3, dTotal * 1e3, "-", "-");
        }
    }

    // The largest regular file, verified and programmed on the simulator.
    const unsigned nKiB = *std::max_element(sizes.begin(), sizes.end());
    const std::string strText = MakeFile(nKiB, false);
    std::ofstream(host.m_strEdit, std::ios::binary) << strText;
    std::printf("\nzelkor-cli -p sim -c PIC18F8720, %.2f MiB file (%u KiB of data)\n",
                static_cast<double>(strText.size()) / (1024.0 * 1024.0), nKiB);
    std::filesystem::remove(dir / "chip.hex"); // a blank chip
    for (const char* pszCommand : {"verify", "program"}) {
        double dSeconds = 0;
        const bool bOk = RunCliOnSim(dir, host.m_strEdit, pszCommand, dSeconds);
        std::printf("%-8s %8.2f s  %s\n", pszCommand, dSeconds, bOk ? "done with exceptions" : "FAILED");
        if (!bOk) {
            std::filesystem::remove_all(dir);
            return 1;
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
