// The read report Read.txt: a fixed-layout text of known size. Every byte of the read has an
// index, and its place in the file is a closed formula of that index; each goes into a private
// copy of the report and from there, in runs, into the file as the read goes on.
#include "app/ZelkorDlg.h"

#include "platform/Directory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr long long kLineLength = 49;     // 5 address digits, 3 spaces, 8 groups of 4 digits, CR LF
constexpr long long kEntryLength = 10;    // CR LF, 3-character name, '=', 4 digits
constexpr long long kDmLabelLength = 5;   // "DM:" CR LF
constexpr long long kStatusLength = 10;   // "STATUS  " and 2 digits
constexpr size_t kReportRunLength = 8192; // bytes of the report written to its file at a time

// Column of byte j (0..15) of a dump line: pairs of bytes form 4-digit groups split by a space.
long long DumpColumn(unsigned j) {
    return 8 + 2 * j + j / 2;
}

// The ID and configuration words a read receives after program memory (and before the data
// EEPROM): the fixed ones of the PIC12/14/16 parts, the profile's counts of a PIC18.
DWORD IdCfgWords(const CChipRow& chip) {
    if (chip.Traits().bIdCfgAfterProgram)
        return kStreamIdWords + kStreamCfgWords;
    return static_cast<DWORD>(chip.nIdCount) + chip.nCfgCount;
}

} // namespace

long long CZelkorDlg::ReportDumpBytes() {
    return m_chip.bByteCells ? static_cast<long long>(m_chip.nProgSize) : 2LL * m_chip.nProgSize;
}

long long CZelkorDlg::ReportEntriesBase() {
    long long nBase = kLineLength * ReportDumpBytes() / 16;
    if (m_chip.Traits().bDataEeprom)
        nBase += kDmLabelLength + kLineLength * 2LL * m_chip.nDataSize / 16;
    // The first entry rewrites the CR LF that ends the last dump line.
    return nBase - 2;
}

long long CZelkorDlg::ReportSize() {
    const long long nDumpBytes = ReportDumpBytes();
    long long nSize = kLineLength * nDumpBytes / 16;
    const CFamilyTraits& traits = m_chip.Traits();
    if (traits.bPic) {
        // PIC12/14/16 parts receive one configuration word whatever the profile says, so the file
        // ends after that entry instead of with unwritten bytes.
        const long long nCfg = traits.bIdCfgAfterProgram ? 1 : m_chip.nCfgCount;
        nSize += kEntryLength * (m_chip.nIdCount + nCfg) - 2;
    }
    if (traits.bDataEeprom)
        nSize += kLineLength * 2LL * m_chip.nDataSize / 16 + kDmLabelLength;
    if (traits.bStatusRegister)
        nSize += kStatusLength;
    if (m_chip.nProgSize == 0)
        nSize -= 12;
    return nSize;
}

BOOL CZelkorDlg::CreateReadReport() {
    ReleaseReadReport();
    m_strReportPath = m_strReportTarget.empty() ? JoinPath(m_szAppDir, "Read.txt") : m_strReportTarget;

    // The new report is made beside the old one, which stays as it is until the new one has its
    // space; a FIFO or a device at the report's name is left alone.
    const CReportFile::ECreate created = m_reportFile.Create(m_strReportPath);
    if (created == CReportFile::ECreate::kCannotCreate) {
        ShowBox(Tr("Ошибка открытия файла для чтения."), kBoxOk);
        return FALSE;
    }
    const long long nSize = ReportSize();
    if (created == CReportFile::ECreate::kNotAFile || nSize <= 0 ||
        !m_reportFile.Reserve(static_cast<size_t>(nSize))) {
        m_reportFile.Abandon();
        ShowBox("File map for reading could not be opened.", kBoxOk);
        return FALSE;
    }
    std::unique_ptr<char[]> view(new (std::nothrow) char[static_cast<size_t>(nSize)]());
    if (!view) {
        m_reportFile.Abandon();
        ShowBox("Could not map view of read file.", kBoxOk);
        return FALSE;
    }
    if (!m_reportFile.Place()) {
        ShowBox(Tr("Ошибка открытия файла для чтения."), kBoxOk);
        return FALSE;
    }
    m_reportView = std::move(view);
    m_pReportView = m_reportView.get();
    m_nReportViewSize = static_cast<size_t>(nSize);
    m_nReportRunStart = m_nReportRunEnd = 0;
    m_bReportStored = 0;
    return TRUE;
}

BOOL CZelkorDlg::FlushReportRun() {
    const size_t nStart = m_nReportRunStart;
    const size_t nEnd = m_nReportRunEnd;
    m_nReportRunStart = m_nReportRunEnd = 0;
    return nStart == nEnd || m_reportFile.WriteAt(nStart, m_pReportView + nStart, nEnd - nStart);
}

BOOL CZelkorDlg::StoreReadReport() {
    if (!m_pReportView)
        return FALSE;
    m_nReportRunStart = m_nReportRunEnd = 0;
    m_bReportStored = m_reportFile.WriteAt(0, m_pReportView, m_nReportViewSize) ? 1 : 0;
    return m_bReportStored;
}

void CZelkorDlg::ReleaseReadReport() {
    if (m_pReportView && !m_bReportStored)
        StoreReadReport();
    m_reportFile.Close();
    m_reportView.reset();
    m_pReportView = nullptr;
    m_nReportViewSize = 0;
    m_nReportRunStart = m_nReportRunEnd = 0;
    m_bReportStored = 0;
}

BOOL CZelkorDlg::WriteReport(long long nPos, const char* pText, size_t nLen) {
    if (!m_pReportView || nPos < 0 || static_cast<unsigned long long>(nPos) + nLen > m_nReportViewSize)
        return FALSE;
    const size_t nStart = static_cast<size_t>(nPos);
    const size_t nEnd = nStart + nLen;
    std::memcpy(m_pReportView + nStart, pText, nLen);
    m_bReportStored = 0;
    // The report fills mostly in order: stores that continue the pending run join it, and the run
    // goes to the file when it is a few pages long or the next store lies elsewhere.
    BOOL bOk = TRUE;
    if (m_nReportRunStart != m_nReportRunEnd && (nStart > m_nReportRunEnd || nEnd < m_nReportRunStart))
        bOk = FlushReportRun();
    if (m_nReportRunStart == m_nReportRunEnd) {
        m_nReportRunStart = nStart;
        m_nReportRunEnd = nEnd;
    } else {
        m_nReportRunStart = std::min(m_nReportRunStart, nStart);
        m_nReportRunEnd = std::max(m_nReportRunEnd, nEnd);
    }
    if (m_nReportRunEnd - m_nReportRunStart >= kReportRunLength)
        bOk = FlushReportRun() && bOk;
    return bOk;
}

BOOL CZelkorDlg::PutDumpByte(BYTE by, DWORD nByte, long long nLineStart) {
    const unsigned j = nByte % 16;
    char digits[2];
    ByteToHex(by, digits[0], digits[1]);
    BOOL bOk = TRUE;
    if (j == 0) {
        // The line's address field: its first byte's offset within this dump.
        char szAddr[9];
        for (int i = 0; i < 5; ++i)
            szAddr[i] = "0123456789ABCDEF"[(nByte >> (4 * (4 - i))) & 15];
        std::memcpy(szAddr + 5, "   ", 3);
        bOk = WriteReport(nLineStart, szAddr, 8);
    } else if (j % 2 == 0) {
        bOk = WriteReport(nLineStart + DumpColumn(j) - 1, " ", 1);
    }
    bOk = bOk && WriteReport(nLineStart + DumpColumn(j), digits, 2);
    if (j == 15)
        bOk = bOk && WriteReport(nLineStart + 47, "\r\n", 2);
    return bOk;
}

BOOL CZelkorDlg::ReportByteHexAddress(DWORD nIndex, DWORD& nAddr) {
    const DWORD k = nIndex;
    const DWORD P = m_chip.nProgSize;
    const CFamilyTraits& traits = m_chip.Traits();
    const DWORD nIdCfg = IdCfgWords(m_chip);
    // Words come high byte first: an even index is the high byte, one above the word's address.
    auto WordByte = [&](DWORD nWordAddr, DWORD d) { nAddr = nWordAddr + (d % 2 == 0 ? 1 : 0); };
    if (m_chip.bByteCells) {
        if (k >= P)
            return FALSE;
        nAddr = 2 * k;
        return TRUE;
    }
    if (k < 2 * P) {
        WordByte(k & ~1u, k);
        return TRUE;
    }
    const DWORD d = k - 2 * P;
    if (traits.bPic && d < 2 * nIdCfg) {
        // The ID words, then the configuration words.
        const DWORD w = d / 2;
        const DWORD nIds = traits.bIdCfgAfterProgram ? kStreamIdWords : m_chip.nIdCount;
        if (w < nIds)
            WordByte(HexIdStart(traits, P) + 2 * w, d);
        else
            WordByte(traits.nHexCfg + 2 * (w - nIds), d);
        return TRUE;
    }
    if (traits.bDataEeprom && d >= 2 * nIdCfg && d - 2 * nIdCfg < 2u * m_chip.nDataSize) {
        const DWORD e = d - 2 * nIdCfg;
        WordByte(traits.nHexEeprom + (e & ~1u), e);
        return TRUE;
    }
    return FALSE;
}

BOOL CZelkorDlg::PutReportByte(BYTE by, DWORD nIndex) {
    DWORD nHexAddr;
    if (m_pfnReadByte && ReportByteHexAddress(nIndex, nHexAddr)) {
        m_pfnReadByte(m_pReadByteContext, nHexAddr, by);
        if (m_chip.bByteCells)
            m_pfnReadByte(m_pReadByteContext, nHexAddr + 1, 0x00);
    }
    static const char kAccessError[] = TR_NOOP("Ошибка обращения к файлу read.txt.");
    const long long k = nIndex;
    const long long P = m_chip.nProgSize;
    const long long D = m_chip.nDataSize;
    const long long nDumpBytes = ReportDumpBytes();
    const CFamilyTraits& traits = m_chip.Traits();
    // The data EEPROM follows the ID and configuration words in the read.
    const long long nIdCfgBytes = 2LL * IdCfgWords(m_chip);

    if (traits.bDataEeprom && k == 2 * P + nIdCfgBytes) {
        if (!WriteReport(kLineLength * (P / 8), "DM:\r\n", 5)) {
            ShowBox(Tr(kAccessError), kBoxOk);
            return FALSE;
        }
    }

    BOOL bOk;
    if (k < nDumpBytes) {
        bOk = PutDumpByte(by, nIndex, kLineLength * (k / 16));
    } else if (traits.bDataEeprom && k >= 2 * P + nIdCfgBytes && k <= 2 * (P + D) + nIdCfgBytes) {
        const long long e = k - 2 * P - nIdCfgBytes;
        bOk =
            PutDumpByte(by, static_cast<DWORD>(e), kLineLength * (nDumpBytes / 16 + e / 16) + kDmLabelLength);
    } else if ((traits.bIdCfgAfterProgram && k >= 2 * P && k < 2 * P + nIdCfgBytes) || m_bReadingIdCfg) {
        const long long d = k - 2 * P;
        const long long nEntryPos = ReportEntriesBase() + kEntryLength * (d / 2);
        char digits[2];
        ByteToHex(by, digits[0], digits[1]);
        if (d < 0 || d > 20LL * (m_chip.nIdCount + m_chip.nCfgCount)) {
            bOk = FALSE;
        } else if (d % 2 == 0) {
            // A word's high byte opens its entry: CR LF, the name, '=' and the first two digits.
            const long long nWord = d / 2;
            char entry[8] = {'\r', '\n', 0, 0, 0, '=', digits[0], digits[1]};
            if (nWord < m_chip.nIdCount) {
                entry[2] = 'I';
                entry[3] = 'D';
                entry[4] = static_cast<char>('0' + nWord % 10);
            } else if (traits.bIdCfgAfterProgram) {
                std::memcpy(entry + 2, "CFG", 3);
            } else {
                entry[2] = 'C';
                entry[3] = 'F';
                entry[4] = static_cast<char>('0' + (nWord - m_chip.nIdCount + 1) % 10);
            }
            bOk = WriteReport(nEntryPos, entry, 8);
        } else {
            bOk = WriteReport(nEntryPos + 8, digits, 2);
        }
        if (!bOk) {
            ShowBox(Tr("Ошибка1 обращения к файлу read.txt."), kBoxOk);
            return FALSE;
        }
        return TRUE;
    } else if (traits.bStatusRegister && k == P) {
        char status[10] = {'S', 'T', 'A', 'T', 'U', 'S', ' ', ' ', 0, 0};
        ByteToHex(by, status[8], status[9]);
        bOk = WriteReport(kLineLength * (P / 16), status, 10);
    } else {
        bOk = FALSE;
    }
    if (!bOk) {
        ShowBox(Tr(kAccessError), kBoxOk);
        return FALSE;
    }
    return TRUE;
}

void CZelkorDlg::ByteToHex(BYTE by, char& chHigh, char& chLow) {
    static const char kDigits[] = "0123456789ABCDEF";
    chHigh = kDigits[by >> 4];
    chLow = kDigits[by & 15];
}
