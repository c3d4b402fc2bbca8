// The HEX check and the word reader over large files.
//
// Writes a PIC18 file of the given size in KiB of data (16-byte records, a type-04 record every
// 64 KiB, CR LF), then times the check and a walk of the reader over all words, each the best of
// several runs. The figures are CPU-bound: the file is in the page cache after the first run.
//
//   bench_hex [KIB ...]          default: 128 (the largest PIC18) and 16384
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

void AppendRecord(std::string& strText, unsigned nAddr, unsigned nType, const unsigned char* pby,
                  unsigned nCount) {
    char sz[16];
    unsigned nSum = nCount + (nAddr >> 8) + (nAddr & 0xFF) + nType;
    std::snprintf(sz, sizeof sz, ":%02X%04X%02X", nCount, nAddr & 0xFFFF, nType);
    strText += sz;
    for (unsigned i = 0; i < nCount; ++i) {
        std::snprintf(sz, sizeof sz, "%02X", pby[i]);
        strText += sz;
        nSum += pby[i];
    }
    std::snprintf(sz, sizeof sz, "%02X\r\n", (0x100 - (nSum & 0xFF)) & 0xFF);
    strText += sz;
}

std::string MakeFile(unsigned nKiB) {
    std::string strText;
    unsigned char aby[16];
    for (unsigned nOffset = 0; nOffset < nKiB * 1024; nOffset += 16) {
        if ((nOffset & 0xFFFF) == 0) {
            const unsigned char abyUpper[2] = {0, static_cast<unsigned char>(nOffset >> 16)};
            AppendRecord(strText, 0, 4, abyUpper, 2);
        }
        for (unsigned i = 0; i < 16; ++i)
            aby[i] = static_cast<unsigned char>((nOffset + i) * 7);
        AppendRecord(strText, nOffset, 0, aby, 16);
    }
    strText += ":00000001FF\r\n";
    return strText;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {128, 16384};

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelkor-bench-hex";
    std::filesystem::create_directories(dir);
    CBenchHost host;
    host.m_strEdit = (dir / "bench.hex").string();
    CZelkorDlg dlg(&host);
    dlg.m_nAlgorithm = 5;
    dlg.m_nProgSize = 65536;

    for (unsigned nKiB : sizes) {
        const std::string strText = MakeFile(nKiB);
        std::ofstream(host.m_strEdit, std::ios::binary) << strText;
        double dCheck = 1e9, dRead = 1e9;
        unsigned long nWords = 0;
        for (int nRun = 0; nRun < 5; ++nRun) {
            auto t0 = Clock::now();
            if (!dlg.CheckHexFile())
                return 1;
            auto t1 = Clock::now();
            WORD w = 0;
            nWords = 0;
            dlg.m_nHexBytesLeft = 0;
            while (dlg.ReadHexWord(&w) && !dlg.m_bHexEof)
                ++nWords;
            auto t2 = Clock::now();
            dlg.ReleaseHexText();
            dCheck = std::min(dCheck, std::chrono::duration<double>(t1 - t0).count());
            dRead = std::min(dRead, std::chrono::duration<double>(t2 - t1).count());
        }
        const double dMiB = static_cast<double>(strText.size()) / (1024.0 * 1024.0);
        std::printf("%6u KiB data, %7.2f MiB text: check %8.2f ms (%6.1f MiB/s), read %lu words %8.2f ms "
                    "(%6.1f MiB/s)\n",
                    nKiB, dMiB, dCheck * 1e3, dMiB / dCheck, nWords, dRead * 1e3, dMiB / dRead);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
