// Fuzzes the HEX check and the word reader with arbitrary file contents (dictionary: fuzz_hexreader.dict).
// For every file the check runs for a 14-bit flash PIC, a PIC18 and a serial EEPROM (whose
// address-limit box is answered with OK). When the check accepts the file, the reader walks it to
// the end: every byte of the file, as an independent decoding of the accepted text gives them,
// must reach its own address, and every other byte delivered must be the filler 0xFF.
#include "app/SilentHost.h"
#include "app/ZelkorDlg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using CFuzzHost = CSilentHost;

struct Profile {
    DWORD nAlgorithm;
    DWORD nProgSize;
    WORD nCfgCount;
};

const Profile kProfiles[] = {{4, 1024, 2}, {5, 16384, 7}, {7, 256, 1}};

int Digit(char ch) {
    return CZelkorDlg::HexDigit(ch);
}

int Byte(const std::string& s, size_t nPos) {
    return Digit(s[nPos]) * 16 + Digit(s[nPos + 1]);
}

// (upper << 16 | address, value) of every data byte of a text the check has accepted.
std::vector<std::pair<DWORD, BYTE>> DecodeAccepted(const std::string& s) {
    std::vector<std::pair<DWORD, BYTE>> bytes;
    DWORD nBase = 0; // type 04: bits 16-23; type 02: the segment times 16
    size_t nPos = 0;
    for (;;) {
        if (nPos + 11 > s.size() || s[nPos] != ':')
            std::abort(); // the check accepted a file this decoder cannot walk
        int nCount = Byte(s, nPos + 1);
        DWORD nAddr = static_cast<DWORD>(Byte(s, nPos + 3) * 256 + Byte(s, nPos + 5));
        int nType = Byte(s, nPos + 7);
        if (nType == 1)
            return bytes;
        if (nType == 4) {
            nBase = static_cast<DWORD>(Byte(s, nPos + 11)) << 16;
        } else if (nType == 2) {
            nBase = static_cast<DWORD>(Byte(s, nPos + 9) * 256 + Byte(s, nPos + 11)) << 4;
        } else if (nType != 3 && nType != 5) {
            // A record keeps the upper bits of its first byte (the check rejects one that would
            // pass 64 KB under a segment base).
            const DWORD nFull = nBase + nAddr;
            for (int i = 0; i < nCount; ++i)
                bytes.emplace_back((nFull & 0xFFFF0000u) | ((nFull + static_cast<DWORD>(i)) & 0xFFFF),
                                   static_cast<BYTE>(Byte(s, nPos + 9 + 2 * i)));
        }
        nPos += 9 + 2 * nCount + 2;
        nPos += s[nPos] == '\r' ? 2 : 1;
    }
}

void WalkReader(CZelkorDlg& dlg, const std::string& strText) {
    std::set<std::pair<DWORD, BYTE>> delivered;
    dlg.m_nHexBytesLeft = 0;
    dlg.m_nHexPos = 0;
    int nWords = 0;
    for (;;) {
        WORD w = 0;
        if (!dlg.ReadHexWord(&w))
            std::abort(); // the reader failed on a text the check accepted
        if (dlg.m_bHexEof)
            break;
        if (++nWords > 1 << 20)
            std::abort(); // no accepted file of this size has that many words
        if (dlg.m_nHexAddr & 1)
            std::abort(); // words lie at even addresses
        for (int nHalf = 0; nHalf < 2; ++nHalf)
            delivered.emplace(static_cast<DWORD>(dlg.m_byHexUpper) << 16 |
                                  static_cast<WORD>(dlg.m_nHexAddr - 2 + nHalf),
                              static_cast<BYTE>(nHalf ? w >> 8 : w & 0xFF));
        // Re-reading the word just delivered gives it again, and nothing moves.
        WORD wAgain = 0;
        int nPos = dlg.m_nHexPos;
        if (!dlg.ReadHexWordBack(dlg.m_nHexBytesLeft + 2, &wAgain) || wAgain != w || dlg.m_nHexPos != nPos)
            std::abort();
        dlg.ReadHexWordBack(w & 0x3FF, &wAgain); // arbitrary distances stay inside the text
    }
    // Every byte of the file reaches its own address; everything else delivered is filler.
    std::vector<std::pair<DWORD, BYTE>> fileBytes = DecodeAccepted(strText);
    std::set<std::pair<DWORD, BYTE>> fileSet(fileBytes.begin(), fileBytes.end());
    for (const auto& byte : fileSet)
        if (!delivered.count(byte))
            std::abort();
    for (const auto& byte : delivered)
        if (byte.second != 0xFF && !fileSet.count(byte))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    static CFuzzHost host;
    static CZelkorDlg dlg(&host);
    if (host.m_strEdit.empty()) {
        const char* pszTmp = std::getenv("TMPDIR");
        host.m_strEdit =
            std::string(pszTmp ? pszTmp : "/tmp") + "/fuzz_hexreader_" + std::to_string(getpid()) + ".hex";
        std::atexit([] { unlink(host.m_strEdit.c_str()); });
    }
    FILE* pFile = std::fopen(host.m_strEdit.c_str(), "wb");
    if (pFile == nullptr)
        return 0;
    std::fwrite(pData, 1, nSize, pFile);
    std::fclose(pFile);
    const std::string strText(reinterpret_cast<const char*>(pData), nSize);

    for (const Profile& profile : kProfiles) {
        dlg.m_nAlgorithm = profile.nAlgorithm;
        dlg.m_nProgSize = profile.nProgSize;
        dlg.m_nCfgCount = profile.nCfgCount;
        if (dlg.CheckHexFile())
            WalkReader(dlg, strText);
        // Whatever the check left, the reader never reads outside the text.
        dlg.m_nHexBytesLeft = 0;
        dlg.m_nHexPos = static_cast<int>(nSize % 7);
        WORD w = 0;
        for (int i = 0; i < 64 && dlg.ReadHexWord(&w) && !dlg.m_bHexEof; ++i)
            dlg.SkipHexRecord();
        dlg.ReleaseHexText();
    }
    return 0;
}
