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
    return HexText().CharAt(nPos);
}

int CZelkorDlg::HexFieldAt(int nPos, int nDigits) const {
    return HexText().FieldAt(nPos, nDigits);
}

int CZelkorDlg::HexLineEndLength(int nPos) const {
    return HexText().LineEndLength(nPos);
}

int CZelkorDlg::NextHexRecordPos(int nRecordPos) const {
    return CHexFileRecord(HexText(), nRecordPos).NextPos();
}

int CZelkorDlg::HexLineNumber(int nPos) const {
    return HexText().LineNumber(nPos);
}

void CZelkorDlg::ReleaseHexText() {
    m_hexMapping.Unmap();
    m_strHexPatched.clear();
    m_strHexPatched.shrink_to_fit();
    m_hex.Forget();
}

void CZelkorDlg::StartHexSegment(BYTE byUpper) {
    m_hex.StartSegment(byUpper);
}

BOOL CZelkorDlg::CheckHexFile() {
    m_bHexOutsideAccepted = 0;
    if (!MapHexFile())
        return FALSE;
    DWORD nRecords = 0;
    DWORD nBase = 0;
    for (int nStart = 0, nLine = 1;; ++nLine) {
        if (HexCharAt(nStart) != ':') {
            ShowStatusNumber(Tr(kMsgNoColon1), nLine, Tr(kMsgNoColon2));
            ReleaseHexText();
            return FALSE;
        }
        const CHexFileRecord record(HexText(), nStart);
        const int nType = record.Type();
        const int nLineEnd = HexLineEndLength(record.ChecksumEnd());
        BYTE bySum = 0;
        // A sound record passes these at once; the step that names the fault runs for one that
        // does not.
        if (nLineEnd == 0 || !record.ScanDigits(bySum) || bySum != 0 || !record.IsKnownType() ||
            ((nType == 2 || nType == 4) && record.Count() != 2)) {
            ShowHexRecordFault(record, nLine);
            ReleaseHexText();
            return FALSE;
        }
        if (nType == 2 || nType == 4)
            nBase = record.BaseValue();
        // Inside the chip's limits and under a base without low bits, a data record needs nothing
        // more.
        if (record.IsData() &&
            ((nBase & 0xFFFF) != 0 ||
             CheckHexRecordLimit(m_chip.nAlgorithm, m_chip.nProgSize, m_chip.nCfgCount, record.AddrField(),
                                 static_cast<DWORD>(record.Count())) != kHexInside) &&
            !CheckHexDataRecord(record, nLine, nBase))
            return FALSE;
        nStart = record.ChecksumEnd() + nLineEnd;
        ++nRecords;
        if (record.Type() == 1) {
            if (record.Count() != 0 || record.AddrField() != 0) {
                ReleaseHexText();
                ShowStatusNumber(Tr(kMsgBadEndCheck), -1, "");
                return FALSE;
            }
            SetProgressRange(nRecords);
            return TRUE;
        }
    }
}

BOOL CZelkorDlg::MapHexFile() {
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
    if (m_pfnPatchHexText) {
        // The operation streams a patched copy; the file itself stays as it is.
        m_strHexPatched.assign(m_hexMapping.Data(), m_hexMapping.Size());
        m_hexMapping.Unmap();
        m_pfnPatchHexText(m_pPatchHexContext, m_strHexPatched);
        m_hex.Start(CHexText(m_strHexPatched.data(), m_strHexPatched.size()));
    } else {
        m_hex.Start(CHexText(m_hexMapping.Data(), m_hexMapping.Size()));
    }
    return TRUE;
}

void CZelkorDlg::ShowHexRecordFault(const CHexFileRecord& record, int nLine) {
    // A non-digit in a field counts 16, so a broken count shows up as a wrong line end.
    if (HexLineEndLength(record.ChecksumEnd()) == 0) {
        ShowStatusNumber(Tr(kMsgLineEnd1), nLine, Tr(kMsgLineEnd2));
        return;
    }
    BYTE bySum = 0;
    if (!record.ScanDigits(bySum)) {
        ShowStatusNumber(Tr(kMsgNotHex1), nLine, Tr(kMsgNotHex2));
        return;
    }
    if (bySum != 0) {
        ShowStatusNumber(Tr(kMsgChecksum1), nLine, Tr(kMsgChecksum2));
        return;
    }
    // Intel HEX defines the types 00 to 05. Another type cannot be told to be memory data or not:
    // refused, rather than programmed or dropped on a guess.
    const int nType = record.Type();
    if (!record.IsKnownType()) {
        char szType[4];
        std::snprintf(szType, sizeof szType, "%02X", static_cast<unsigned>(nType & 0xFF));
        ShowStatusNumber(Tr(kMsgUpperCount1), nLine, std::string(Tr(kMsgUnknownType2)) + szType + ".");
        return;
    }
    // The reader takes the base from exactly two bytes; any other length would move the data
    // that follows to a guessed address.
    if ((nType == 4 || nType == 2) && record.Count() != 2)
        ShowStatusNumber(Tr(kMsgUpperCount1), nLine,
                         nType == 4 ? Tr(kMsgUpperCount2) : Tr(kMsgSegmentCount2));
}

BOOL CZelkorDlg::CheckHexDataRecord(const CHexFileRecord& record, int nLine, DWORD nBase) {
    const int nCount = record.Count();
    const WORD wField = record.AddrField();
    const DWORD nFull = nBase + wField;
    // Under a segment base that moves the 16-bit address, a record must stay inside one 64 KB
    // segment: the chunks carry one upper address byte and 16-bit addresses.
    if ((nBase & 0xFFFF) != 0 && nCount > 0 &&
        (wField + nCount > 0x10000 || (nFull >> 16) != ((nFull + nCount - 1) >> 16))) {
        ShowStatusNumber(Tr(kMsgUpperCount1), nLine, Tr(kMsgSegmentCross2));
        ReleaseHexText();
        return FALSE;
    }
    const WORD wAddr = static_cast<WORD>(nFull);
    switch (CheckHexRecordLimit(m_chip.nAlgorithm, m_chip.nProgSize, m_chip.nCfgCount, wAddr, nCount)) {
    case kHexInside:
        break;
    case kHexBeyondPic:
        ShowStatusWithNumbers(Tr(kMsgBeyondPic), wAddr, "", 0, 0, "", 0, 0);
        return FALSE;
    case kHexBeyondEeprom:
        ShowStatusWithNumbers(Tr(kMsgBeyondEeprom), wAddr, "", 0, 0, "", 0, 0);
        if (ShowBox(m_strLastStatus, kBoxOkCancel | kBoxDefButton2) != kAnswerOk) {
            RecordOutcome(EOutcome::kCancelled);
            return FALSE;
        }
        m_bHexOutsideAccepted = 1;
        RecordOutcome(EOutcome::kDoneWithExceptions);
        break;
    }
    return TRUE;
}

BOOL CZelkorDlg::FindRecordOutsideChip(int& nLine, DWORD& nAddr) const {
    // The check has passed: records follow each other one per line up to the end record.
    DWORD nBase = 0;
    int nRecord = 1;
    for (CHexFileRecord record(HexText(), 0); record.IsRecord(); ++nRecord, record = record.Next()) {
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

BOOL CZelkorDlg::ReportHexReadFailure(CHexCursor::EStep step) {
    if (step == CHexCursor::EStep::kBadEnd) {
        // The text stays mapped: the operation that met it releases it.
        ShowStatusNumber(Tr(kMsgBadEndReader), -1, "");
        return FALSE;
    }
    ShowStatusNumber(Tr(kMsgNoColon1), HexLineNumber(m_hex.Pos()), Tr(kMsgNoColon2));
    ReleaseHexText();
    return FALSE;
}

void CZelkorDlg::SkipHexRecord() {
    m_hex.Skip();
}

BOOL CZelkorDlg::ReadHexWordBack(int nBytesFromEnd, WORD* pwOut) const {
    return m_hex.WordBack(nBytesFromEnd, *pwOut) ? TRUE : FALSE;
}
