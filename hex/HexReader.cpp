// The Intel HEX check and the word reader. Both work on the read-only view of the file.
#include "app/ZelkorDlg.h"
#include "hex/HexAddressMap.h"

#include <algorithm>
#include <climits>

namespace {

// Longest text that is read: offsets stay far from the int limit whatever a record's fields say.
constexpr size_t kHexTextMaxSize = 0x7FFF0000u;

// Characters of a record before its data: ':', count, address, type.
constexpr int kHexHeadLength = 9;

const char kMsgNoName[] = "Задайте полное имя HEX файла. ";
const char kMsgCannotOpen[] =
    "Приложение не может открыть HEX файл. Возможные причины: \nотсуствие файла, \nошибка в "
    "указании имени или пути, \nфайл занят другим приложением.";
const char kMsgNoMapping[] = "Нехватает оперативной памяти. Закройте неиспользуемые приложения.";
const char kMsgNoColon1[] = "Строка ";
const char kMsgNoColon2[] = " HEX файла начинается не с ':'";
const char kMsgLineEnd1[] = "Неверное окончание строки ";
const char kMsgLineEnd2[] = " HEX файла.";
const char kMsgNotHex1[] = "В строке ";
const char kMsgNotHex2[] = " HEX файла обнаружен не HEX знак.";
const char kMsgChecksum1[] = "Ошибка контрольной суммы в строке ";
const char kMsgChecksum2[] = " HEX файла.";
const char kMsgUpperCount1[] = "В строке ";
const char kMsgUpperCount2[] = " HEX файла запись типа 04 должна содержать 2 байта данных.";
const char kMsgSegmentCount2[] = " HEX файла запись типа 02 должна содержать 2 байта данных.";
const char kMsgSegmentCross2[] = " HEX файла данные записи выходят за границу 64-килобайтного сегмента.";
const char kMsgOutside1[] = "В строке ";
const char kMsgOutside2[] = " HEX файла адрес 0x";
const char kMsgOutside3[] = " вне памяти выбранной микросхемы. Продолжить?";
const char kMsgBeyondPic[] =
    "Адрес в HEX файле превышает максимальный для заданного МК. См. строку с адресом 0x";
const char kMsgBeyondEeprom[] =
    "Адрес в HEX файле превышает максимальный для заданного типа EEPROM. См. строку с адресом 0x";
const char kMsgBadEndCheck[] = "Неправильный конец HEX файла.";
const char kMsgBadEndReader[] = "Неверный конец HEX файла";

// Record types that carry no memory data: end of file, the address bases, the start addresses.
bool IsDataRecordType(int nType) {
    return nType != 1 && (nType < 2 || nType > 5);
}

// The base a type-02 or type-04 record with the data bytes by1, by2 sets.
DWORD HexRecordBase(int nType, int by1, int by2) {
    return nType == 2 ? static_cast<DWORD>(by1 << 8 | by2) << 4 : static_cast<DWORD>(by2) << 16;
}

} // namespace

int CZelkorDlg::HexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 16;
}

char CZelkorDlg::HexCharAt(int nPos) const {
    if (m_pHexText == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m_nHexTextSize)
        return 0;
    return m_pHexText[nPos];
}

int CZelkorDlg::HexFieldAt(int nPos, int nDigits) const {
    int nValue = 0;
    for (int i = 0; i < nDigits; ++i)
        nValue = nValue * 16 + HexDigit(nPos <= INT_MAX - i ? HexCharAt(nPos + i) : '\0');
    return nValue;
}

int CZelkorDlg::HexLineEndLength(int nPos) const {
    if (HexCharAt(nPos) == '\n')
        return 1;
    if (HexCharAt(nPos) == '\r' && HexCharAt(nPos + 1) == '\n')
        return 2;
    return 0;
}

int CZelkorDlg::NextHexRecordPos(int nRecordPos) const {
    if (nRecordPos < 0 || static_cast<size_t>(nRecordPos) >= m_nHexTextSize)
        return static_cast<int>(m_nHexTextSize); // no record there: the end of the text
    // After the data: two checksum digits, then the line end.
    int nEnd = nRecordPos + kHexHeadLength + 2 * HexFieldAt(nRecordPos + 1, 2) + 2;
    return nEnd + HexLineEndLength(nEnd);
}

int CZelkorDlg::HexLineNumber(int nPos) const {
    if (m_pHexText == nullptr || nPos <= 0)
        return 1;
    size_t nEnd = std::min(static_cast<size_t>(nPos), m_nHexTextSize);
    return 1 + static_cast<int>(std::count(m_pHexText, m_pHexText + nEnd, '\n'));
}

BYTE CZelkorDlg::HexRecordByte(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nHexRecordCount)
        return 0xFF;
    return static_cast<BYTE>(HexFieldAt(m_nHexRecordPos + kHexHeadLength + 2 * nIndex, 2));
}

void CZelkorDlg::ReleaseHexText() {
    m_hexMapping.Unmap();
    m_pHexText = nullptr;
    m_nHexTextSize = 0;
}

void CZelkorDlg::StartHexSegment(BYTE byUpper) {
    m_byHexUpper = byUpper;
    // The byte lands in bits 16-23: 0x20 gives base 0x200000.
    m_nHexBase = static_cast<DWORD>(byUpper) << 16;
}

BOOL CZelkorDlg::CheckHexFile() {
    m_bHexOutsideAccepted = 0;
    // The edit holds one line; a pasted line break ends the name.
    std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    strPath = strPath.substr(0, strPath.find_first_of("\r\n"));
    if (strPath.empty()) {
        m_pHost->ShowMessageBox(kMsgNoName, kBoxOk);
        return FALSE;
    }

    ReleaseHexText();
    if (!m_hexMapping.OpenReadOnly(strPath)) {
        m_pHost->ShowMessageBox(kMsgCannotOpen, kBoxOk);
        return FALSE;
    }
    if (m_hexMapping.Size() == 0) {
        // An empty file has nothing to map.
        ReleaseHexText();
        m_pHost->ShowMessageBox(kMsgNoMapping, kBoxOk);
        return FALSE;
    }
    m_pHexText = m_hexMapping.Data();
    m_nHexTextSize = std::min(m_hexMapping.Size(), kHexTextMaxSize);

    m_nHexRecType = 0;
    StartHexSegment(0);
    m_nHexPos = 0;
    m_nHexRecordPos = 0;
    m_nHexRecordAddr = 0;
    m_nHexRecordCount = 0;
    m_nHexRecordSkip = 0;
    m_nHexWordsLead = 0;
    m_nHexWordsCount = 0;
    m_nHexBorrowPos = -1;
    m_nHexLentPos = -1;
    DWORD nRecords = 0;
    int nLine = 1;
    DWORD nBase = 0;
    for (;;) {
        const int nStart = m_nHexPos;
        if (HexCharAt(nStart) != ':') {
            ShowStatusNumber(kMsgNoColon1, nLine, kMsgNoColon2);
            ReleaseHexText();
            return FALSE;
        }
        // A non-digit in a field counts 16, so a broken count shows up as a wrong line end.
        m_nHexBytesLeft = static_cast<WORD>(HexFieldAt(nStart + 1, 2));
        m_nHexAddr = static_cast<WORD>(HexFieldAt(nStart + 3, 4));
        m_nHexRecType = static_cast<WORD>(HexFieldAt(nStart + 7, 2));
        const int nCount = m_nHexBytesLeft;
        const int nEnd = nStart + kHexHeadLength + 2 * nCount + 2; // just past the checksum
        const int nLineEnd = HexLineEndLength(nEnd);
        if (nLineEnd == 0) {
            ShowStatusNumber(kMsgLineEnd1, nLine, kMsgLineEnd2);
            ReleaseHexText();
            return FALSE;
        }
        for (int i = nStart + 1; i < nEnd; ++i) {
            if (HexDigit(HexCharAt(i)) > 15) {
                ShowStatusNumber(kMsgNotHex1, nLine, kMsgNotHex2);
                ReleaseHexText();
                return FALSE;
            }
        }
        unsigned nSum = 0;
        for (int i = nStart + 1; i < nEnd; i += 2)
            nSum += static_cast<unsigned>(HexFieldAt(i, 2));
        if ((nSum & 0xFF) != 0) {
            ShowStatusNumber(kMsgChecksum1, nLine, kMsgChecksum2);
            ReleaseHexText();
            return FALSE;
        }
        // The reader takes the base from exactly two bytes; any other length would move the data
        // that follows to a guessed address.
        if ((m_nHexRecType == 4 || m_nHexRecType == 2) && nCount != 2) {
            ShowStatusNumber(kMsgUpperCount1, nLine,
                             m_nHexRecType == 4 ? kMsgUpperCount2 : kMsgSegmentCount2);
            ReleaseHexText();
            return FALSE;
        }
        if (m_nHexRecType == 2 || m_nHexRecType == 4)
            nBase = HexRecordBase(m_nHexRecType, HexFieldAt(nStart + 9, 2), HexFieldAt(nStart + 11, 2));

        if (IsDataRecordType(m_nHexRecType)) {
            const DWORD nFull = nBase + m_nHexAddr;
            // Under a segment base that moves the 16-bit address, a record must stay inside one
            // 64 KB segment: the chunks carry one upper address byte and 16-bit addresses.
            if ((nBase & 0xFFFF) != 0 && nCount > 0 &&
                (m_nHexAddr + nCount > 0x10000 || (nFull >> 16) != ((nFull + nCount - 1) >> 16))) {
                ShowStatusNumber(kMsgUpperCount1, nLine, kMsgSegmentCross2);
                ReleaseHexText();
                return FALSE;
            }
            m_nHexAddr = static_cast<WORD>(nFull);
            switch (CheckHexRecordLimit(m_nAlgorithm, m_nProgSize, m_nCfgCount, m_nHexAddr, nCount)) {
            case kHexInside:
                break;
            case kHexBeyondPic:
                ShowStatusWithNumbers(kMsgBeyondPic, m_nHexAddr, "", 0, 0, "", 0, 0);
                return FALSE;
            case kHexBeyondEeprom:
                ShowStatusWithNumbers(kMsgBeyondEeprom, m_nHexAddr, "", 0, 0, "", 0, 0);
                if (m_pHost->ShowMessageBox(m_strLastStatus, kBoxOkCancel | kBoxDefButton2) != kAnswerOk) {
                    RecordOutcome(EOutcome::kCancelled);
                    return FALSE;
                }
                m_bHexOutsideAccepted = 1;
                RecordOutcome(EOutcome::kDoneWithExceptions);
                break;
            }
        }

        m_nHexPos = nEnd + nLineEnd;
        ++nRecords;
        ++nLine;
        if (m_nHexRecType == 1) {
            if (nCount != 0 || m_nHexAddr != 0) {
                ReleaseHexText();
                ShowStatusNumber(kMsgBadEndCheck, -1, "");
                return FALSE;
            }
            m_nHexPos = 0;
            m_nHexBytesLeft = 0;
            SetProgressRange(nRecords);
            return TRUE;
        }
    }
}

BOOL CZelkorDlg::FindRecordOutsideChip(int& nLine, DWORD& nAddr) const {
    // The check has passed: records follow each other one per line up to the end record.
    DWORD nBase = 0;
    int nPos = 0;
    for (int nRecord = 1; HexCharAt(nPos) == ':'; ++nRecord, nPos = NextHexRecordPos(nPos)) {
        const int nCount = HexFieldAt(nPos + 1, 2);
        const DWORD nField = static_cast<DWORD>(HexFieldAt(nPos + 3, 4));
        const int nType = HexFieldAt(nPos + 7, 2);
        if (nType == 1)
            break;
        if (nType == 2 || nType == 4)
            nBase = HexRecordBase(nType, HexFieldAt(nPos + 9, 2), HexFieldAt(nPos + 11, 2));
        if (!IsDataRecordType(nType) || nCount == 0)
            continue;
        const DWORD nFull = nBase + nField;
        // The user has answered for these in the check.
        if (CheckHexRecordLimit(m_nAlgorithm, m_nProgSize, m_nCfgCount, nFull & 0xFFFF,
                                static_cast<DWORD>(nCount)) == kHexBeyondEeprom)
            continue;
        for (int i = 0; i < nCount; ++i) {
            // The bytes of a record keep its upper address bits, as the reader delivers them.
            const DWORD nByte = (nFull & 0xFFFF0000u) | ((nFull + static_cast<DWORD>(i)) & 0xFFFF);
            if (!IsHexAddressInChip(m_nAlgorithm, m_nProgSize, m_nIdCount, m_nCfgCount, m_nDataSize, nByte)) {
                nLine = nRecord;
                nAddr = nByte;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CZelkorDlg::AskRecordsOutsideChip() {
    int nLine = 0;
    DWORD nAddr = 0;
    if (!FindRecordOutsideChip(nLine, nAddr))
        return TRUE;
    const std::string strText = kMsgOutside1 + std::to_string(nLine) + kMsgOutside2 +
                                FormatHex(static_cast<int>(nAddr)) + kMsgOutside3;
    if (m_pHost->ShowMessageBox(strText, kBoxOkCancel | kBoxDefButton2) != kAnswerOk) {
        RecordOutcome(EOutcome::kCancelled);
        m_strLastStatus.clear();
        return FALSE;
    }
    m_bHexOutsideAccepted = 1;
    RecordOutcome(EOutcome::kDoneWithExceptions);
    return TRUE;
}

BYTE CZelkorDlg::HexWordByte(int nIndex) const {
    if (nIndex < m_nHexWordsLead)
        return 0xFF;
    const int nRecordIndex = nIndex - m_nHexWordsLead + m_nHexRecordSkip;
    if (nRecordIndex < m_nHexRecordCount)
        return HexRecordByte(nRecordIndex);
    if (nRecordIndex == m_nHexRecordCount && m_nHexBorrowPos >= 0)
        return static_cast<BYTE>(HexFieldAt(m_nHexBorrowPos + kHexHeadLength, 2));
    return 0xFF;
}

void CZelkorDlg::StartHexWords(int nStart) {
    // The first byte went out with the last word of the record before, when that one shared it.
    m_nHexRecordSkip = nStart == m_nHexLentPos ? 1 : 0;
    const int nFirst = m_nHexRecordAddr + m_nHexRecordSkip;
    const int nBytes = m_nHexRecordCount - m_nHexRecordSkip;
    m_nHexWordsLead = nFirst & 1;
    m_nHexWordsCount = nBytes > 0 ? (m_nHexWordsLead + nBytes + 1) & ~1 : 0;
    m_nHexBorrowPos = -1;
    if (nBytes > 0 && ((m_nHexWordsLead + nBytes) & 1) != 0) {
        // The last word is half full: its other half is the first byte of the next record when
        // that one goes on at the very next address.
        const int nNext = NextHexRecordPos(nStart);
        // Under a base that moves the 16-bit address, the next record must stay in this segment.
        const DWORD nNextFull = m_nHexBase + static_cast<DWORD>(HexFieldAt(nNext + 3, 4));
        if (HexCharAt(nNext) == ':' && HexFieldAt(nNext + 1, 2) > 0 && HexFieldAt(nNext + 1, 2) < 0x100 &&
            (nNextFull & 0xFFFF) == ((static_cast<DWORD>(nFirst) + nBytes) & 0xFFFF) &&
            ((m_nHexBase & 0xFFFF) == 0 || ((nNextFull >> 16) & 0xFF) == m_byHexUpper) &&
            HexFieldAt(nNext + 7, 2) == m_nHexRecType)
            m_nHexBorrowPos = nNext;
    }
    m_nHexAddr = static_cast<WORD>(nFirst - m_nHexWordsLead);
    m_nHexBytesLeft = static_cast<WORD>(m_nHexWordsCount);
    m_nHexPos = nStart + kHexHeadLength + 2 * m_nHexRecordSkip;
}

BOOL CZelkorDlg::ReadHexWord(WORD* pwOut) {
    m_bHexEof = 0;
    for (;;) {
        if (m_nHexBytesLeft == 0) {
            const int nStart = m_nHexPos;
            if (HexCharAt(nStart) != ':') {
                ShowStatusNumber(kMsgNoColon1, HexLineNumber(nStart), kMsgNoColon2);
                ReleaseHexText();
                return FALSE;
            }
            m_nHexRecordPos = nStart;
            m_nHexRecordCount = static_cast<WORD>(HexFieldAt(nStart + 1, 2));
            const WORD wField = static_cast<WORD>(HexFieldAt(nStart + 3, 4));
            m_nHexRecordAddr = wField;
            m_nHexRecType = static_cast<WORD>(HexFieldAt(nStart + 7, 2));
            m_nHexAddr = m_nHexRecordAddr;
            if (m_nHexRecType == 1) {
                m_nHexLentPos = -1;
                if (m_nHexRecordCount != 0 || wField != 0) {
                    ShowStatusNumber(kMsgBadEndReader, -1, "");
                    return FALSE;
                }
                m_bHexEof = 1;
                return TRUE;
            }
            if (!IsDataRecordType(m_nHexRecType)) {
                // Extended linear address: only bits 16-23, the second data byte, are used.
                // Extended segment address: the value times 16. Start addresses: nothing to keep.
                m_nHexLentPos = -1;
                if (m_nHexRecType == 2 || m_nHexRecType == 4) {
                    m_nHexBase = HexRecordBase(m_nHexRecType, HexRecordByte(0), HexRecordByte(1));
                    m_byHexUpper = static_cast<BYTE>(m_nHexBase >> 16);
                }
                m_nHexPos = NextHexRecordPos(nStart);
                continue;
            }
            if ((m_nHexBase & 0xFFFF) != 0) {
                const DWORD nFull = m_nHexBase + wField;
                m_byHexUpper = static_cast<BYTE>(nFull >> 16);
                m_nHexRecordAddr = static_cast<WORD>(nFull);
                m_nHexAddr = m_nHexRecordAddr;
            }
            StartHexWords(nStart);
            // A lent byte stays lent while this record is read again (an operation that looked
            // one word ahead goes back to its ':'); any other record ends that.
            if (nStart != m_nHexLentPos)
                m_nHexLentPos = -1;
            if (m_nHexBytesLeft == 0) {
                // Nothing (left) to deliver.
                m_nHexPos = NextHexRecordPos(nStart);
                continue;
            }
        }

        // An operation may have set m_nHexBytesLeft beyond the record: what lies before the
        // record reads as filler, never as other text.
        const int nOffset = m_nHexWordsCount - m_nHexBytesLeft;
        *pwOut = static_cast<WORD>(HexWordByte(nOffset) | (HexWordByte(nOffset + 1) << 8));
        m_nHexBytesLeft = m_nHexBytesLeft >= 2 ? static_cast<WORD>(m_nHexBytesLeft - 2) : 0;
        m_nHexAddr = static_cast<WORD>(m_nHexAddr + 2);
        if (m_nHexBytesLeft == 0) {
            m_nHexPos = NextHexRecordPos(m_nHexRecordPos);
            if (m_nHexBorrowPos >= 0)
                m_nHexLentPos = m_nHexBorrowPos;
        } else {
            const int nConsumed =
                std::clamp<int>(nOffset + 2 - m_nHexWordsLead + m_nHexRecordSkip, 0, m_nHexRecordCount);
            m_nHexPos = m_nHexRecordPos + kHexHeadLength + 2 * nConsumed;
        }
        return TRUE;
    }
}

void CZelkorDlg::SkipHexRecord() {
    if (m_nHexBytesLeft != 0)
        m_nHexPos = NextHexRecordPos(m_nHexRecordPos);
    m_nHexBytesLeft = 0;
}

BOOL CZelkorDlg::ReadHexWordBack(int nBytesFromEnd, WORD* pwOut) const {
    const int nOffset = m_nHexWordsCount - nBytesFromEnd;
    if (nBytesFromEnd < 2 || nOffset < 0) {
        *pwOut = 0xFFFF;
        return FALSE;
    }
    *pwOut = static_cast<WORD>(HexWordByte(nOffset) | (HexWordByte(nOffset + 1) << 8));
    return TRUE;
}
