// The Intel HEX check and the word reader. Both work on the read-only view of the file.
#include "app/ZelkorDlg.h"
#include "hex/HexAddressMap.h"

#include <cstdio>

namespace {

const char kMsgNoName[] = TR_NOOP("Задайте полное имя HEX файла. ");
const char kMsgCannotOpen[] =
    TR_NOOP("Приложение не может открыть HEX файл. Возможные причины: \nотсуствие файла, \nошибка в "
            "указании имени или пути, \nфайл занят другим приложением.");
const char kMsgNoMapping[] = TR_NOOP("Нехватает оперативной памяти. Закройте неиспользуемые приложения.");
const char kMsgTooLarge[] = TR_NOOP("HEX файл больше 64 МБ: такого объёма данных нет ни в одной микросхеме.");

// The largest chip takes 256 KiB of HEX addresses, and the whole 24-bit address space written in
// 16-byte records makes a file of 45 MiB. A larger file holds nothing a chip can take that a
// smaller one could not, and would keep the programmer busy for days: it is refused before it is
// read.
constexpr size_t kMaxHexFileSize = size_t{64} << 20;
const char kMsgNoColon1[] = TR_NOOP("Строка ");
const char kMsgNoColon2[] = TR_NOOP(" HEX файла начинается не с ':'");
const char kMsgLineEnd1[] = TR_NOOP("Неверное окончание строки ");
const char kMsgLineEnd2[] = TR_NOOP(" HEX файла.");
const char kMsgNotHex1[] = TR_NOOP("В строке ");
const char kMsgNotHex2[] = TR_NOOP(" HEX файла обнаружен не HEX знак.");
const char kMsgChecksum1[] = TR_NOOP("Ошибка контрольной суммы в строке ");
const char kMsgChecksum2[] = TR_NOOP(" HEX файла.");
const char kMsgUpperCount1[] = TR_NOOP("В строке ");
const char kMsgUpperCount2[] = TR_NOOP(" HEX файла запись типа 04 должна содержать 2 байта данных.");
const char kMsgSegmentCount2[] = TR_NOOP(" HEX файла запись типа 02 должна содержать 2 байта данных.");
const char kMsgUnknownType2[] = TR_NOOP(" HEX файла запись неизвестного типа ");
const char kMsgSegmentCross2[] =
    TR_NOOP(" HEX файла данные записи выходят за границу 64-килобайтного сегмента.");
const char kMsgOutside1[] = TR_NOOP("В строке ");
const char kMsgOutside2[] = TR_NOOP(" HEX файла адрес 0x");
const char kMsgOutside3[] = TR_NOOP(" вне памяти выбранной микросхемы. Продолжить?");
const char kMsgBeyondPic[] =
    TR_NOOP("Адрес в HEX файле превышает максимальный для заданного МК. См. строку с адресом 0x");
const char kMsgBeyondEeprom[] =
    TR_NOOP("Адрес в HEX файле превышает максимальный для заданного типа EEPROM. См. строку с адресом 0x");
const char kMsgBadEndCheck[] = TR_NOOP("Неправильный конец HEX файла.");
const char kMsgBadEndReader[] = TR_NOOP("Неверный конец HEX файла");

} // namespace

int CZelkorDlg::HexDigit(char ch) {
    return CHexText::HexDigit(ch);
}

char CZelkorDlg::HexCharAt(int nPos) const {
    return m_hexText.CharAt(nPos);
}

int CZelkorDlg::HexFieldAt(int nPos, int nDigits) const {
    return m_hexText.FieldAt(nPos, nDigits);
}

int CZelkorDlg::HexLineEndLength(int nPos) const {
    return m_hexText.LineEndLength(nPos);
}

int CZelkorDlg::NextHexRecordPos(int nRecordPos) const {
    return CHexFileRecord(m_hexText, nRecordPos).NextPos();
}

int CZelkorDlg::HexLineNumber(int nPos) const {
    return m_hexText.LineNumber(nPos);
}

void CZelkorDlg::ReleaseHexText() {
    m_hexMapping.Unmap();
    m_strHexPatched.clear();
    m_strHexPatched.shrink_to_fit();
    m_pHexText = nullptr;
    m_hexText = CHexText();
    m_hexRecord.ForgetText();
}

void CZelkorDlg::StartHexSegment(BYTE byUpper) {
    m_byHexUpper = byUpper;
    m_nHexBase = static_cast<DWORD>(byUpper) << 16;
}

BOOL CZelkorDlg::CheckHexFile() {
    m_bHexOutsideAccepted = 0;
    // The edit holds one line: with nothing on its first line there is no name. A name with a line
    // break after it is refused rather than cut there, which would name another file.
    const std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    if (strPath.find_first_of("\r\n") == 0 || strPath.empty()) {
        ShowBox(Tr(kMsgNoName), kBoxOk);
        return FALSE;
    }
    if (RefuseLineBreakInHexPath(strPath))
        return FALSE;

    ReleaseHexText();
    if (!m_hexMapping.OpenReadOnly(strPath, kMaxHexFileSize)) {
        ShowBox(Tr(m_hexMapping.TooLarge() ? kMsgTooLarge : kMsgCannotOpen), kBoxOk);
        return FALSE;
    }
    if (m_hexMapping.Size() == 0) {
        // An empty file has nothing to map.
        ReleaseHexText();
        ShowBox(Tr(kMsgNoMapping), kBoxOk);
        return FALSE;
    }
    m_pHexText = m_hexMapping.Data();
    if (m_pfnPatchHexText) {
        // The operation streams a patched copy; the file itself stays as it is.
        m_strHexPatched.assign(m_hexMapping.Data(), m_hexMapping.Size());
        m_hexMapping.Unmap();
        m_pfnPatchHexText(m_pPatchHexContext, m_strHexPatched);
        m_pHexText = m_strHexPatched.data();
    }
    m_hexText = CHexText(m_pHexText, m_pfnPatchHexText ? m_strHexPatched.size() : m_hexMapping.Size());

    m_nHexRecType = 0;
    StartHexSegment(0);
    m_nHexPos = 0;
    m_hexRecord = CHexFileRecord();
    DWORD nRecords = 0;
    int nLine = 1;
    DWORD nBase = 0;
    for (;;) {
        const int nStart = m_nHexPos;
        if (HexCharAt(nStart) != ':') {
            ShowStatusNumber(Tr(kMsgNoColon1), nLine, Tr(kMsgNoColon2));
            ReleaseHexText();
            return FALSE;
        }
        // A non-digit in a field counts 16, so a broken count shows up as a wrong line end.
        const CHexFileRecord record(m_hexText, nStart);
        m_nHexBytesLeft = static_cast<WORD>(record.Count());
        m_nHexAddr = record.AddrField();
        m_nHexRecType = static_cast<WORD>(record.Type());
        const int nCount = record.Count();
        const int nEnd = record.ChecksumEnd();
        const int nLineEnd = HexLineEndLength(nEnd);
        if (nLineEnd == 0) {
            ShowStatusNumber(Tr(kMsgLineEnd1), nLine, Tr(kMsgLineEnd2));
            ReleaseHexText();
            return FALSE;
        }
        BYTE bySum = 0;
        if (!record.ScanDigits(bySum)) {
            ShowStatusNumber(Tr(kMsgNotHex1), nLine, Tr(kMsgNotHex2));
            ReleaseHexText();
            return FALSE;
        }
        if (bySum != 0) {
            ShowStatusNumber(Tr(kMsgChecksum1), nLine, Tr(kMsgChecksum2));
            ReleaseHexText();
            return FALSE;
        }
        // Intel HEX defines the types 00 to 05. Another type cannot be told to be memory data or not:
        // refused, rather than programmed or dropped on a guess.
        if (!record.IsKnownType()) {
            char szType[4];
            std::snprintf(szType, sizeof szType, "%02X", static_cast<unsigned>(m_nHexRecType & 0xFF));
            ShowStatusNumber(Tr(kMsgUpperCount1), nLine, std::string(Tr(kMsgUnknownType2)) + szType + ".");
            ReleaseHexText();
            return FALSE;
        }
        // The reader takes the base from exactly two bytes; any other length would move the data
        // that follows to a guessed address.
        if ((m_nHexRecType == 4 || m_nHexRecType == 2) && nCount != 2) {
            ShowStatusNumber(Tr(kMsgUpperCount1), nLine,
                             m_nHexRecType == 4 ? Tr(kMsgUpperCount2) : Tr(kMsgSegmentCount2));
            ReleaseHexText();
            return FALSE;
        }
        if (m_nHexRecType == 2 || m_nHexRecType == 4)
            nBase = record.BaseValue();

        if (record.IsData()) {
            const DWORD nFull = nBase + m_nHexAddr;
            // Under a segment base that moves the 16-bit address, a record must stay inside one
            // 64 KB segment: the chunks carry one upper address byte and 16-bit addresses.
            if ((nBase & 0xFFFF) != 0 && nCount > 0 &&
                (m_nHexAddr + nCount > 0x10000 || (nFull >> 16) != ((nFull + nCount - 1) >> 16))) {
                ShowStatusNumber(Tr(kMsgUpperCount1), nLine, Tr(kMsgSegmentCross2));
                ReleaseHexText();
                return FALSE;
            }
            m_nHexAddr = static_cast<WORD>(nFull);
            switch (CheckHexRecordLimit(m_chip.nAlgorithm, m_chip.nProgSize, m_chip.nCfgCount, m_nHexAddr,
                                        nCount)) {
            case kHexInside:
                break;
            case kHexBeyondPic:
                ShowStatusWithNumbers(Tr(kMsgBeyondPic), m_nHexAddr, "", 0, 0, "", 0, 0);
                return FALSE;
            case kHexBeyondEeprom:
                ShowStatusWithNumbers(Tr(kMsgBeyondEeprom), m_nHexAddr, "", 0, 0, "", 0, 0);
                if (ShowBox(m_strLastStatus, kBoxOkCancel | kBoxDefButton2) != kAnswerOk) {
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
                ShowStatusNumber(Tr(kMsgBadEndCheck), -1, "");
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
    int nRecord = 1;
    for (CHexFileRecord record(m_hexText, 0); record.IsRecord(); ++nRecord, record = record.Next()) {
        const int nCount = record.Count();
        const int nType = record.Type();
        if (nType == 1)
            break;
        if (nType == 2 || nType == 4)
            nBase = record.BaseValue();
        if (!record.IsData() || nCount == 0)
            continue;
        const DWORD nFull = nBase + record.AddrField();
        // The user has answered for these in the check.
        if (CheckHexRecordLimit(m_chip.nAlgorithm, m_chip.nProgSize, m_chip.nCfgCount, nFull & 0xFFFF,
                                static_cast<DWORD>(nCount)) == kHexBeyondEeprom)
            continue;
        for (int i = 0; i < nCount; ++i) {
            // The bytes of a record keep its upper address bits, as the reader delivers them.
            const DWORD nByte = (nFull & 0xFFFF0000u) | ((nFull + static_cast<DWORD>(i)) & 0xFFFF);
            if (!IsHexAddressInChip(m_chip.nAlgorithm, m_chip.nProgSize, m_chip.nIdCount, m_chip.nCfgCount,
                                    m_chip.nDataSize, nByte)) {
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
    const std::string strText = Tr(kMsgOutside1) + std::to_string(nLine) + Tr(kMsgOutside2) +
                                FormatHex(static_cast<int>(nAddr)) + Tr(kMsgOutside3);
    if (ShowBox(strText, kBoxOkCancel | kBoxDefButton2) != kAnswerOk) {
        RecordOutcome(EOutcome::kCancelled);
        m_strLastStatus.clear();
        return FALSE;
    }
    m_bHexOutsideAccepted = 1;
    RecordOutcome(EOutcome::kDoneWithExceptions);
    return TRUE;
}

BOOL CZelkorDlg::StartHexWords() {
    for (;;) {
        const int nStart = m_nHexPos;
        if (HexCharAt(nStart) != ':') {
            ShowStatusNumber(Tr(kMsgNoColon1), HexLineNumber(nStart), Tr(kMsgNoColon2));
            ReleaseHexText();
            return FALSE;
        }
        const int nLentPos = m_hexRecord.LentPos();
        m_hexRecord.Reset(m_hexText, nStart);
        const WORD wField = m_hexRecord.AddrField();
        m_nHexRecType = static_cast<WORD>(m_hexRecord.Type());
        m_nHexAddr = wField;
        if (m_nHexRecType == 1) {
            if (m_hexRecord.Count() != 0 || wField != 0) {
                ShowStatusNumber(Tr(kMsgBadEndReader), -1, "");
                return FALSE;
            }
            m_bHexEof = 1;
            return TRUE;
        }
        if (!m_hexRecord.IsData()) {
            // Extended linear address: only bits 16-23, the second data byte, are used.
            // Extended segment address: the value times 16. Start addresses: nothing to keep.
            if (m_nHexRecType == 2 || m_nHexRecType == 4) {
                m_nHexBase = m_hexRecord.BaseValue();
                m_byHexUpper = static_cast<BYTE>(m_nHexBase >> 16);
            }
            m_nHexPos = m_hexRecord.NextPos();
            continue;
        }
        WORD wRecordAddr = wField;
        if ((m_nHexBase & 0xFFFF) != 0) {
            const DWORD nFull = m_nHexBase + wField;
            m_byHexUpper = static_cast<BYTE>(nFull >> 16);
            wRecordAddr = static_cast<WORD>(nFull);
        }
        m_hexRecord.StartWords(wRecordAddr, nLentPos, m_nHexBase, m_byHexUpper);
        m_nHexAddr = m_hexRecord.WordsAddr();
        m_nHexBytesLeft = static_cast<WORD>(m_hexRecord.WordsCount());
        m_nHexPos = m_hexRecord.DataPos(m_hexRecord.Skip());
        if (m_nHexBytesLeft != 0)
            return TRUE;
        // Nothing (left) to deliver.
        m_nHexPos = m_hexRecord.NextPos();
    }
}

void CZelkorDlg::SkipHexRecord() {
    if (m_nHexBytesLeft != 0)
        m_nHexPos = m_hexRecord.NextPos();
    m_nHexBytesLeft = 0;
}

BOOL CZelkorDlg::ReadHexWordBack(int nBytesFromEnd, WORD* pwOut) const {
    const int nOffset = m_hexRecord.WordsCount() - nBytesFromEnd;
    if (nBytesFromEnd < 2 || nOffset < 0) {
        *pwOut = 0xFFFF;
        return FALSE;
    }
    *pwOut = m_hexRecord.WordAt(nOffset);
    return TRUE;
}
