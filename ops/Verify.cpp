// Verification against the HEX file: the programmer compares, the host streams the records and names
// every cell the programmer reports as different.
#include "app/ZelkorDlg.h"
#include "chips/Pic18Config.h"

namespace {

const char kMatchText[] = TR_NOOP("Данные в HEX файле и памяти МК совпадают.");
const char kMatchExceptText[] =
    TR_NOOP("Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.");
const char kAddressText[] = TR_NOOP("\n\nАдрес (в HEX файле):  0x");
const char kFileWordText[] = TR_NOOP("\nСчитываются из HEX файла  0x");
const char kChipWordText[] = TR_NOOP("\nСчитываются из памяти     0x");
const char kCheckPrefix[] = TR_NOOP("Проверка: ");

// First line of a mismatch title for the pass's Vdd level.
std::string LevelLine(int nVddIndex) {
    switch (nVddIndex) {
    case 2:
        return Tr("Проверка при Vddmin.\n");
    case 0:
        return Tr("Проверка при Vddmax.\n");
    default:
        return Tr("Проверка.\n");
    }
}

} // namespace

void CZelkorDlg::OnVerify() {
    if (!CheckReady(EOperation::kVerify))
        return;
    m_bFullVerify = 1;
    // A failure without a message of its own must not show the text of an earlier operation.
    m_strLastStatus.clear();
    ShowStatus(Tr("Сверка."));
    const BOOL bOk = VerifyHex(1, FALSE);
    ShowStatus(bOk ? m_strVerifyResult : m_strLastStatus);
    ReleaseHexText();
    m_pHost->KeepPainting();
    // A Cancel at a question about the file comes before the first byte: the line stays silent.
    if (m_nOutcome != EOutcome::kCancelled)
        EndOperation();
    RecordOutcome(bOk ? EOutcome::kDone : EOutcome::kFailed);
}

int CZelkorDlg::ClassifyMismatch(DWORD nAddr, std::string& strTitle) {
    const DWORD P = m_chip.nProgSize;
    const DWORD C = m_chip.nCfgCount;
    const DWORD D = m_chip.nDataSize;
    const DWORD W = nAddr / 2;
    const std::string strLevel = LevelLine(m_nVddIndex);
    const CFamilyTraits& traits = m_chip.Traits();
    auto Titled = [&](const char* pszWhat) {
        strTitle = strLevel + pszWhat + Tr(kAddressText);
        return kMismatchTitled;
    };

    if (traits.nCommandSet == ECommandSet::kPic18) {
        if (m_hex.Upper() < HexSegment(traits.nHexId))
            return Titled(Tr("Не совпадают данные!"));
        if (m_hex.Upper() == HexSegment(traits.nHexId))
            return Titled(Tr("Не совпадает ID!"));
        if (m_hex.Upper() == HexSegment(traits.nHexCfg))
            return Titled(Tr("Не совпадает CFG!"));
        if (InDataEeprom(traits, nAddr, m_hex.Upper()))
            return Titled(Tr("Не совпадают данные в ПД!"));
        return kMismatchNoRegion;
    }
    if (W < P)
        return Titled(Tr("Не совпадают данные!"));
    if (traits.nCommandSet == ECommandSet::kPic12Bit) {
        const DWORD nIds = HexIdStart(traits, P);
        if (nAddr >= nIds && nAddr <= nIds + 2 * kStreamIdWords)
            return Titled(Tr("Не совпадают ID!"));
        // The file's configuration word equal to the one the chip last reported: the programmer's
        // claim is not backed by what the chip said, so the report keeps a plain title.
        if (nAddr == traits.nHexCfg && m_bFullVerify &&
            m_wExpectedWord != ((m_byCfgHigh << 8) | m_byCfgLow)) {
            // The +5V title of the 12-bit word has no level line.
            strTitle = (m_nVddIndex == 0 || m_nVddIndex == 2 ? strLevel : std::string()) +
                       Tr("Не совпадает CFG!") + Tr(kAddressText);
            return kMismatchTitled;
        }
        return kMismatchPlain;
    }
    if (traits.nCommandSet == ECommandSet::kPic14Bit) {
        // The ID region reaches up to the configuration words.
        if (nAddr >= traits.nHexId && nAddr < traits.nHexCfg)
            return Titled(Tr("Не совпадает ID!"));
        if (nAddr >= traits.nHexCfg && nAddr <= traits.nHexCfg + 2 * C - 2)
            return m_bFullVerify ? Titled(Tr("Не совпадает CFG!")) : kMismatchPlain;
        if (traits.bDataEeprom && nAddr >= traits.nHexEeprom && nAddr < traits.nHexEeprom + 2 * D)
            return Titled(Tr("Не совпадают данные в ПД!"));
        return kMismatchNoRegion;
    }
    // Serial EEPROMs beyond the chip's size (records the user accepted in the HEX check).
    return kMismatchPlain;
}

int CZelkorDlg::HandleVerifyMismatch(BYTE byDistance, int nChunkCount, int bDataEeprom) {
    m_strVerifyResult = Tr(kMatchExceptText);
    if (m_nVddIndex == 2)
        m_nVerifyMismatch |= 1;
    else if (m_nVddIndex == 0)
        m_nVerifyMismatch |= 2;

    DWORD nAddr = static_cast<WORD>(m_hex.Addr() - byDistance);
    // Files of the large SPI parts reach past 64 KB (two HEX bytes per cell); the type-04 byte
    // names the cell.
    const CFamilyTraits& traits = m_chip.Traits();
    const bool bPic18 = traits.nCommandSet == ECommandSet::kPic18;
    if (traits.bUpperCellAddress)
        nAddr += static_cast<DWORD>(m_hex.Upper()) << 16;

    BYTE byLow, byHigh;
    if (ReceiveByte(&byLow) != EReceive::kReceived || ReceiveByte(&byHigh) != EReceive::kReceived)
        return kMismatchFailed;

    // A report that names no cell of the file, or a cell in no memory of the chip: the pass ends
    // there. The programmer waits for its decision, so it is told to stop, and the closing step
    // that follows gets its answer.
    auto HexReadError = [&] {
        const DWORD nFull = bPic18 ? nAddr + (static_cast<DWORD>(m_hex.Upper()) << 16) : nAddr;
        ShowStatusWithNumbers(Tr("Ошибка чтения HEX файла по адресу 0x"), static_cast<int>(nFull),
                              Tr("\nЕсли ошибка будет повторяться, обратитесь к разработчику."), 0, 0, "", 0,
                              0);
        SendByte(kDecisionStop);
        return kMismatchFailed;
    };
    // The file's word at the failing cell; a distance that points outside the chunk just sent
    // cannot name a cell of the file. The chunk may end before its record does.
    if (byDistance < 2 || byDistance > nChunkCount ||
        !ReadHexWordBack(byDistance + m_hex.BytesLeft(), &m_wExpectedWord))
        return HexReadError();

    std::string strTitle;
    const int nClass = ClassifyMismatch(nAddr, strTitle);
    if (nClass == kMismatchNoRegion)
        return HexReadError();
    if (nClass == kMismatchPlain)
        strTitle = LevelLine(m_nVddIndex) + (Tr(kAddressText) + 1);

    const bool bData = nAddr / 2 < m_chip.nProgSize && !bPic18;
    const bool bByteValue =
        bDataEeprom || (m_chip.bByteCells && bData) || (bPic18 && InDataEeprom(traits, nAddr, m_hex.Upper()));
    m_wReadBack = bByteValue ? byLow : static_cast<WORD>((byHigh << 8) | byLow);

    if (bPic18)
        nAddr += static_cast<DWORD>(m_hex.Upper()) << 16;
    NoteCellReport(ECellReport::kMismatch, CellRegionOf(nAddr), nAddr);
    ShowStatusWithNumbers(strTitle, static_cast<int>(nAddr), Tr(kFileWordText), m_wExpectedWord, 1,
                          Tr(kChipWordText), m_wReadBack, 1);
    if (ShowBox(m_strLastStatus, kBoxOkCancel) == kAnswerCancel) {
        RecordOutcome(EOutcome::kFailed); // the chip differs; the user only stopped early
        SendByte(kDecisionStop);
        m_strLastStatus.clear();
        SetProgressPos(0);
        m_pHost->SetComboSel(IDC_VDD_COMBO, 1);
        m_nVddIndex = 1;
        return kMismatchFailed;
    }
    RecordOutcome(EOutcome::kDoneWithExceptions);
    SendByte(kDecisionGoOn);
    return kMismatchGoOn;
}

BOOL CZelkorDlg::SendVerifyRecord(int bDataEeprom, int& nProgress, int& nCount) {
    const CFamilyTraits& traits = m_chip.Traits();
    const bool bPic18FCfg = traits.bCfgMask && m_hex.Upper() == HexSegment(traits.nHexCfg);
    auto Masked = [&](WORD w) {
        const WORD k = static_cast<WORD>((m_hex.Addr() - 2) / 2);
        return bPic18FCfg ? static_cast<WORD>(w & Pic18ConfigMask(k)) : w;
    };

    const WORD nRecordAddr = static_cast<WORD>(m_hex.Addr() - 2);
    BYTE byAddrLow, byAddrHigh;
    if (bDataEeprom) {
        byAddrLow = static_cast<BYTE>((nRecordAddr - traits.nHexEeprom) & 0xFF);
        byAddrHigh = static_cast<BYTE>(((nRecordAddr - traits.nHexEeprom) >> 8) & 0xFF);
    } else if (traits.nEepromChunkAddress == EEepromChunkAddress::kCellIndex &&
               InDataEeprom(traits, nRecordAddr, m_hex.Upper())) {
        byAddrLow = static_cast<BYTE>((nRecordAddr >> 1) & 0xFF);
        byAddrHigh = static_cast<BYTE>((nRecordAddr >> 9) & 0xFF);
    } else {
        byAddrLow = static_cast<BYTE>(nRecordAddr & 0xFF);
        byAddrHigh = static_cast<BYTE>(nRecordAddr >> 8);
    }

    // A count byte holds at most 255: the last word of a 256-byte (widened) record goes as a chunk
    // of its own, as in the programming pass.
    nCount = m_hex.BytesLeft() + 2 > 255 ? 254 : m_hex.BytesLeft() + 2;
    // Right after programming, a configuration word in the same record ends the chunk; the loop
    // then passes over the rest of the record, as over a configuration record of its own.
    if (!m_bFullVerify && traits.nCommandSet == ECommandSet::kPic14Bit &&
        nRecordAddr<traits.nHexCfg&& static_cast<DWORD>(nRecordAddr) + static_cast<DWORD>(nCount)> traits
            .nHexCfg)
        nCount = static_cast<int>(traits.nHexCfg - nRecordAddr);
    const BYTE byCount = static_cast<BYTE>(nCount);
    BYTE bySum = static_cast<BYTE>(byCount + byAddrLow + byAddrHigh);
    SendByte(byCount);
    SendByte(byAddrLow);
    SendByte(byAddrHigh);
    auto SendWord = [&](WORD w) {
        SendByte(static_cast<BYTE>(w & 0xFF));
        SendByte(static_cast<BYTE>(w >> 8));
        bySum = static_cast<BYTE>(bySum + (w & 0xFF) + (w >> 8));
    };
    SendWord(Masked(m_wHexWord));
    for (int nSent = 2; nSent < nCount && m_hex.BytesLeft() != 0; nSent += 2) {
        if (!ReadHexWord(&m_wHexWord))
            return FALSE;
        SendWord(Masked(m_wHexWord));
    }
    SetProgressPos(nProgress++);
    SendByte(bySum);
    return TRUE;
}

BOOL CZelkorDlg::VerifyHex(int nVddIndex, BOOL bCfgMode) {
    m_strLastFailure.clear();
    const BOOL bOk = RunVerifyPass(nVddIndex, bCfgMode);
    // A pass that broke off has not compared the whole file: what it matched so far is no result.
    // A cell the word-by-word sender stopped at keeps its description.
    if (!bOk && (m_strVerifyResult == Tr(kMatchText) || m_strVerifyResult == Tr(kMatchExceptText)))
        m_strVerifyResult.clear();
    return bOk;
}

// A record of the configuration words (at the family's configuration address).
bool CZelkorDlg::IsConfigRecord() const {
    // The reader's address is that just past the word it delivered.
    const CFamilyTraits& traits = m_chip.Traits();
    switch (traits.nCommandSet) {
    case ECommandSet::kPic12Bit:
        return m_hex.Addr() == traits.nHexCfg + 2;
    case ECommandSet::kPic14Bit:
        // A second configuration word may stand in a record of its own at 0x4010.
        return m_hex.Addr() >= traits.nHexCfg + 2 && m_hex.Addr() <= traits.nHexCfg + 2 * m_chip.nCfgCount;
    case ECommandSet::kPic18:
        return m_hex.Upper() == HexSegment(traits.nHexCfg);
    default:
        return false;
    }
}

// In data-EEPROM mode the programmer compares every chunk with EEPROM cells: the stream changes
// mode (a new set-up) when a record belongs to the other memory than the last one.
BOOL CZelkorDlg::FollowVerifyEepromMode(int& bDataEepromMode) {
    const bool bEepromWord =
        InDataEeprom(m_chip.Traits(), static_cast<WORD>(m_hex.Addr() - 2), m_hex.Upper());
    if (bEepromWord == (bDataEepromMode != 0))
        return TRUE;
    bDataEepromMode = bEepromWord ? 1 : 0;
    CloseStream();
    if (!SetupChip(m_nVddIndex, 0,
                   static_cast<BYTE>(m_chip.byBusParam | (bEepromWord ? kModeDataEeprom : 0))))
        return FALSE;
    OpenStream(kCmdVerify);
    return TRUE;
}

// The programmer's replies to a record's chunks, up to its done byte; FALSE when the pass stops.
BOOL CZelkorDlg::ReceiveVerifyReplies(int nChunkCount, int bRelative) {
    for (;;) {
        BYTE byAnswer;
        if (ReceiveByte(&byAnswer) != EReceive::kReceived)
            return FALSE;
        if (byAnswer == kReplyDone)
            return TRUE;
        if (byAnswer == kReplyError) {
            m_strLastStatus = Tr(kCheckPrefix);
            BYTE byCode;
            if (ReceiveByte(&byCode) != EReceive::kReceived) {
                // The time-out has been shown; a pass that lost its error code is no success.
                m_strLastStatus.clear();
                m_strVerifyResult.clear();
                return FALSE;
            }
            ReportProgrammerError(byCode);
            return FALSE;
        }
        if (HandleVerifyMismatch(byAnswer, nChunkCount, bRelative) != kMismatchGoOn)
            return FALSE;
    }
}

// The small I2C EEPROMs take the file word by word.
BOOL CZelkorDlg::VerifyWordByWord() {
    const BOOL bOk = SendHexWords(TRUE);
    // The Verify button shows the last status after a failure: that is where the cell must be.
    if (!bOk && m_bWordMismatch && m_bFullVerify)
        m_strLastStatus = m_strVerifyResult;
    return bOk;
}

BOOL CZelkorDlg::RunVerifyPass(int nVddIndex, BOOL bCfgMode) {
    if (m_bFullVerify && !bCfgMode) {
        // A stand-alone verification runs at the level the user chose.
        if (!CheckHexFile() || !AskRecordsOutsideChip())
            return FALSE;
    } else {
        m_nVddIndex = nVddIndex;
        if (!m_bFullVerify && !bCfgMode)
            StartHexSegment(0);
    }
    m_pHost->SetComboSel(IDC_VDD_COMBO, m_nVddIndex);
    m_pHost->KeepPainting();

    if (!SetupChip(m_nVddIndex, m_bFullVerify ? 1 : 0, m_chip.byBusParam))
        return FALSE;

    BYTE byAnnouncedUpper = m_hex.Upper();
    if (bCfgMode) {
        m_hex.Seek(m_nCfgRecordPos);
        StartHexSegment(HexSegment(m_chip.Traits().nHexCfg));
    } else {
        m_hex.Seek(0);
    }
    // Data the chip has no place for, passed over on the user's word, is no clean match.
    m_strVerifyResult = m_bHexOutsideAccepted ? Tr(kMatchExceptText) : Tr(kMatchText);
    OpenStream(kCmdVerify);

    if (m_chip.WordByWord())
        return VerifyWordByWord();

    int bDataEepromMode = 0;
    BYTE byLastBlock = 0;
    int nProgress = 3;
    for (;;) {
        if (m_hex.Eof())
            break;
        if (!ReadHexWord(&m_wHexWord))
            return FALSE;

        if (m_hex.Upper() != byAnnouncedUpper && (m_bFullVerify || m_hex.Upper() != kPic18UpperCfg)) {
            CloseStream();
            byAnnouncedUpper = m_hex.Upper();
            if (!SetParam(kSlotUpper, m_hex.Upper()))
                return FALSE;
            OpenStream(kCmdVerify);
        }
        if (m_hex.Eof())
            break;

        // Right after programming the configuration words are left to the configuration step.
        if (!m_bFullVerify && IsConfigRecord()) {
            SkipHexRecord();
            continue;
        }
        if (!FollowVerifyEepromMode(bDataEepromMode))
            return FALSE;

        if (m_chip.I2CBlocks() &&
            !SelectI2CBlock(byLastBlock, kCmdVerify, static_cast<WORD>(m_hex.Addr() - 2)))
            return FALSE;

        // 14-bit data-EEPROM records travel with addresses relative to the region's start.
        const CFamilyTraits& traits = m_chip.Traits();
        const int bRelative = traits.nEepromChunkAddress == EEepromChunkAddress::kFromRegionStart &&
                              InDataEeprom(traits, static_cast<WORD>(m_hex.Addr() - 2), m_hex.Upper());
        int nChunkCount = 0;
        if (!SendVerifyRecord(bRelative, nProgress, nChunkCount))
            return FALSE;

        if (!ReceiveVerifyReplies(nChunkCount, bRelative))
            return FALSE;
    }

    CloseStream();
    m_pHost->SetComboSel(IDC_VDD_COMBO, 1);
    m_nVddIndex = 1;
    return TRUE;
}

BOOL CZelkorDlg::SendHexWords(BOOL bReport) {
    m_bWordMismatch = 0;
    // Its own walk over the records, two bytes a chunk, apart from the word reader.
    int nPos = 1; // just after the first ':'
    // These chips have 16-bit addresses: of a base only what a type-02 record adds below 64 KB
    // moves them.
    WORD wShift = 0;
    for (;;) {
        const int nRecordPos = nPos - 1;
        WORD nBytesLeft = static_cast<WORD>(HexFieldAt(nPos, 2));
        WORD wAddr = static_cast<WORD>(HexFieldAt(nPos + 2, 4) + wShift);
        const WORD nType = static_cast<WORD>(HexFieldAt(nPos + 6, 2));
        nPos += 8;
        if (nType >= 2 && nType <= 5) {
            // Address bases and start addresses carry no data.
            if (nType == 2)
                wShift = static_cast<WORD>(HexFieldAt(nPos, 4) << 4);
            else if (nType == 4)
                wShift = 0;
            nPos = NextHexRecordPos(nRecordPos) + 1;
            continue;
        }

        while (nBytesLeft != 0) {
            const BYTE byLow = static_cast<BYTE>(wAddr & 0xFF);
            const BYTE byHigh = static_cast<BYTE>(wAddr >> 8);
            const BYTE by1 = static_cast<BYTE>(HexFieldAt(nPos, 2));
            // A record of odd length has no second byte in its last word.
            const BYTE by2 = nBytesLeft >= 2 ? static_cast<BYTE>(HexFieldAt(nPos + 2, 2)) : 0xFF;
            nPos += nBytesLeft >= 2 ? 4 : 2;
            SendByte(2);
            SendByte(byLow);
            SendByte(byHigh);
            SendByte(by1);
            SendByte(by2);
            SendByte(static_cast<BYTE>(2 + byLow + byHigh + by1 + by2));

            BYTE byAnswer;
            if (ReceiveByte(&byAnswer) != EReceive::kReceived)
                return FALSE;
            if (byAnswer == kReplyError) {
                m_strLastStatus = Tr(kCheckPrefix);
                BYTE byCode;
                if (ReceiveByte(&byCode) != EReceive::kReceived)
                    return FALSE;
                ReportProgrammerError(byCode);
                return FALSE;
            }
            if (byAnswer != kReplyDone && bReport) {
                BYTE byChip;
                if (ReceiveByte(&byChip) != EReceive::kReceived)
                    return FALSE;
                m_strVerifyResult = LevelLine(1) + Tr("Не совпадают данные!") + Tr(kAddressText) +
                                    FormatHex(wAddr) + Tr(kFileWordText) + FormatHex(by1) +
                                    Tr(kChipWordText) + FormatHex(byChip);
                m_bWordMismatch = 1;
                return FALSE;
            }
            nBytesLeft = static_cast<WORD>(nBytesLeft >= 2 ? nBytesLeft - 2 : 0);
            wAddr = static_cast<WORD>(wAddr + 2);
        }

        nPos = NextHexRecordPos(nRecordPos) + 1;
        if (nType != 0) {
            // The end-of-file record, or a record of another type, sent like a data record.
            CloseStream();
            return TRUE;
        }
    }
}
