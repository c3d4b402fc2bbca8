// Fuzzes the HEX check and the word reader with arbitrary file contents (dictionary:
// fuzz_hexreader.dict). For every file the check runs for a 14-bit flash PIC, a PIC18 and a serial
// EEPROM (whose address-limit box is answered with OK); its verdict and status text must be those
// of a plain reference check that reads one character at a time. When the check accepts the file,
// the reader walks it to the end: every byte of the file, as an independent decoding of the
// accepted text gives them, must reach its own address, and every other byte delivered must be
// the filler 0xFF.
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

// Read here one character at a time, apart from the engine's table.
int Digit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 16;
}

int Byte(const std::string& s, size_t nPos) {
    return Digit(s[nPos]) * 16 + Digit(s[nPos + 1]);
}

struct Verdict {
    bool bAccepted;
    std::string strStatus; // the status text the check leaves, empty when it shows none
};

std::string HexNumber(DWORD n) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%X", static_cast<unsigned>(n));
    return sz;
}

// The check worked out again for one profile, plainly, one character at a time (NUL past the end
// of the text); a box about an EEPROM address is answered with OK, as the host does.
Verdict ReferenceCheck(const std::string& s, const Profile& profile) {
    auto At = [&s](long long n) {
        return n >= 0 && n < static_cast<long long>(s.size()) ? s[static_cast<size_t>(n)] : '\0';
    };
    auto Field = [&At](long long n, int nDigits) {
        int nValue = 0;
        for (int i = 0; i < nDigits; ++i)
            nValue = nValue * 16 + Digit(At(n + i));
        return nValue;
    };
    if (s.empty())
        return {false, ""}; // a box, no status text
    std::string strStatus;
    DWORD nBase = 0;
    long long nPos = 0;
    for (int nLine = 1;; ++nLine) {
        const std::string strLine = std::to_string(nLine);
        if (At(nPos) != ':')
            return {false, "Строка " + strLine + " HEX файла начинается не с ':'"};
        const int nCount = Field(nPos + 1, 2);
        const DWORD nField = static_cast<DWORD>(Field(nPos + 3, 4)) & 0xFFFF;
        const int nType = Field(nPos + 7, 2);
        const long long nEnd = nPos + 9 + 2LL * nCount + 2;
        const int nLineEnd = At(nEnd) == '\n' ? 1 : At(nEnd) == '\r' && At(nEnd + 1) == '\n' ? 2 : 0;
        if (nLineEnd == 0)
            return {false, "Неверное окончание строки " + strLine + " HEX файла."};
        for (long long i = nPos + 1; i < nEnd; ++i)
            if (Digit(At(i)) > 15)
                return {false, "В строке " + strLine + " HEX файла обнаружен не HEX знак."};
        unsigned nSum = 0;
        for (long long i = nPos + 1; i < nEnd; i += 2)
            nSum += static_cast<unsigned>(Field(i, 2));
        if (nSum % 256 != 0)
            return {false, "Ошибка контрольной суммы в строке " + strLine + " HEX файла."};
        if (nType > 5) {
            char szType[4];
            std::snprintf(szType, sizeof szType, "%02X", static_cast<unsigned>(nType));
            return {false, "В строке " + strLine + " HEX файла запись неизвестного типа " + szType + "."};
        }
        if (nType == 4 && nCount != 2)
            return {false,
                    "В строке " + strLine + " HEX файла запись типа 04 должна содержать 2 байта данных."};
        if (nType == 2 && nCount != 2)
            return {false,
                    "В строке " + strLine + " HEX файла запись типа 02 должна содержать 2 байта данных."};
        if (nType == 4)
            nBase = static_cast<DWORD>(Field(nPos + 11, 2)) << 16;
        if (nType == 2)
            nBase = static_cast<DWORD>(Field(nPos + 9, 4)) << 4;
        if (nType == 0) {
            const DWORD nFull = nBase + nField;
            const DWORD nCountBytes = static_cast<DWORD>(nCount);
            if (nBase % 0x10000 != 0 && nCount > 0 &&
                (nField + nCountBytes > 0x10000 || nFull / 0x10000 != (nFull + nCountBytes - 1) / 0x10000))
                return {false, "В строке " + strLine +
                                   " HEX файла данные записи выходят за границу 64-килобайтного сегмента."};
            // The address limits, for the families of the profiles, on the address within its segment.
            const DWORD nAddr = nFull & 0xFFFF, nProg = profile.nProgSize;
            if ((nAddr + nCountBytes) / 2 > nProg) {
                const bool bPastIds = nAddr > 2 * nProg && nAddr < 0x4000;
                const bool bPastCfg = nAddr > 2u * profile.nCfgCount + 0x400C && nAddr < 0x4200;
                if (profile.nAlgorithm == 4 && (bPastIds || bPastCfg))
                    return {
                        false,
                        "Адрес в HEX файле превышает максимальный для заданного МК. См. строку с адресом 0x" +
                            HexNumber(nAddr)};
                if (profile.nAlgorithm == 7)
                    strStatus =
                        "Адрес в HEX файле превышает максимальный для заданного типа EEPROM. См. строку с "
                        "адресом 0x" +
                        HexNumber(nAddr);
            }
        }
        if (nType == 1) {
            if (nCount != 0 || nField != 0)
                return {false, "Неправильный конец HEX файла."};
            return {true, strStatus};
        }
        nPos = nEnd + nLineEnd;
    }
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
        } else if (nType == 0) {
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
    dlg.m_hex.Seek(0);
    int nWords = 0;
    for (;;) {
        WORD w = 0;
        if (!dlg.ReadHexWord(&w))
            std::abort(); // the reader failed on a text the check accepted
        if (dlg.m_hex.Eof())
            break;
        if (++nWords > 1 << 20)
            std::abort(); // no accepted file of this size has that many words
        if (dlg.m_hex.Addr() & 1)
            std::abort(); // words lie at even addresses
        for (int nHalf = 0; nHalf < 2; ++nHalf)
            delivered.emplace(static_cast<DWORD>(dlg.m_hex.Upper()) << 16 |
                                  static_cast<WORD>(dlg.m_hex.Addr() - 2 + nHalf),
                              static_cast<BYTE>(nHalf ? w >> 8 : w & 0xFF));
        // Re-reading the word just delivered gives it again, and nothing moves.
        WORD wAgain = 0;
        int nPos = dlg.m_hex.Pos();
        if (!dlg.ReadHexWordBack(dlg.m_hex.BytesLeft() + 2, &wAgain) || wAgain != w ||
            dlg.m_hex.Pos() != nPos)
            std::abort();
        (void)dlg.ReadHexWordBack(w & 0x3FF, &wAgain); // arbitrary distances stay inside the text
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
        dlg.m_chip.nAlgorithm = profile.nAlgorithm;
        dlg.m_chip.nProgSize = profile.nProgSize;
        dlg.m_chip.nCfgCount = profile.nCfgCount;
        dlg.m_strLastStatus.clear();
        const bool bAccepted = dlg.CheckHexFile();
        // The check's verdict and message are those of the plain reading.
        const Verdict verdict = ReferenceCheck(strText, profile);
        if (bAccepted != verdict.bAccepted || dlg.m_strLastStatus != verdict.strStatus)
            std::abort();
        if (bAccepted)
            WalkReader(dlg, strText);
        // Whatever the check left, the reader never reads outside the text.
        dlg.m_hex.Seek(static_cast<int>(nSize % 7));
        WORD w = 0;
        for (int i = 0; i < 64 && dlg.ReadHexWord(&w) && !dlg.m_hex.Eof(); ++i)
            dlg.SkipHexRecord();
        dlg.ReleaseHexText();
    }
    return 0;
}
