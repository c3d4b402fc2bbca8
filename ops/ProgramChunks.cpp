// The programming pass's record loop: mode changes inside the file, record and block chunks, and
// the programmer's replies to each chunk.
#include "app/ZelkorDlg.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kCellText = TR_NOOP("Неудается запрограммировать ячейку!\n\nАдрес (в HEX файле):  0x");
const char* const kIdCellText = TR_NOOP("Неудается запрограммировать ячейку ID!\n\nАдрес (в HEX файле):  0x");
const char* const kDataCellText =
    TR_NOOP("Неудается запрограммировать ячейку ПД!\n\nАдрес (в HEX файле):  0x");
const char* const kWordText = TR_NOOP("\nПрограммируется слово     0x");
const char* const kReadBackText = TR_NOOP("\nСчитывается из памяти     0x");
const char* const kHexReadErrorText = TR_NOOP("Ошибка чтения HEX файла по адресу 0x");
const char* const kHexReadErrorTail = TR_NOOP("\nЕсли ошибка будет повторяться, обратитесь к разработчику.");

constexpr int kBlockSize = 16;

} // namespace

DWORD CZelkorDlg::BlockCellKey(BYTE byUpper, DWORD nHexAddr) const {
    const DWORD nAddr = nHexAddr & 0xFFFF;
    return m_chip.Traits().nCommandSet == ECommandSet::kPic18 ? static_cast<DWORD>(byUpper) << 16 | nAddr
                                                              : nAddr;
}

void CZelkorDlg::IndexBlockGroups() {
    // One walk over the checked text, headers only. Addresses are placed as the reader places
    // them: a type-04 record sets bits 16-23, a type-02 record a segment base of value x 16.
    DWORD nBase = 0;
    for (CHexFileRecord record(HexText(), 0); record.IsRecord(); record = record.Next()) {
        const int nCount = record.Count();
        const int nType = record.Type();
        if (nType == 1)
            break;
        if (nType == 2 || nType == 4) {
            nBase = record.BaseValue();
            continue;
        }
        if (!record.IsData())
            continue; // start addresses hold no data
        const DWORD nFull = nBase + record.AddrField();
        const BYTE byUpper = static_cast<BYTE>(nFull >> 16);
        const DWORD nAddr = nFull & 0xFFFF;
        for (DWORD nGroup = nAddr & ~0xFu; nGroup < nAddr + static_cast<DWORD>(nCount); nGroup += kBlockSize)
            m_blockGroupRecords.push_back(
                {BlockCellKey(byUpper, nGroup), record.Pos(), static_cast<WORD>(nAddr)});
    }
    // A file in address order comes sorted already.
    auto ByKey = [](const CBlockGroupRecord& a, const CBlockGroupRecord& b) { return a.nKey < b.nKey; };
    if (!std::is_sorted(m_blockGroupRecords.begin(), m_blockGroupRecords.end(), ByKey))
        std::stable_sort(m_blockGroupRecords.begin(), m_blockGroupRecords.end(), ByKey);
}

void CZelkorDlg::FillBlockFromFile(BYTE* pbyGroup, DWORD nGroupHexAddr, int nStart, int nSize, BYTE byUpper) {
    const CBlockGroupRecord key{BlockCellKey(byUpper, nGroupHexAddr), 0, 0};
    const auto [itFirst, itEnd] = std::equal_range(
        m_blockGroupRecords.begin(), m_blockGroupRecords.end(), key,
        [](const CBlockGroupRecord& a, const CBlockGroupRecord& b) { return a.nKey < b.nKey; });
    // In file order, so that a cell defined twice gets the later value, as record by record.
    for (auto it = itFirst; it != itEnd; ++it) {
        const int nPos = it->nPos;
        const DWORD nAddr = it->wAddr;
        const CHexFileRecord record(HexText(), nPos);
        const int nCount = record.Count();
        const bool bAhead = nPos >= m_hex.Pos(); // the pass has not read this record yet
        for (int i = 0; i < nCount; ++i) {
            const DWORD nCell = (nAddr + static_cast<DWORD>(i)) & 0xFFFF;
            const DWORD nIndex = (nCell - nGroupHexAddr) & 0xFFFF;
            if (nIndex < static_cast<DWORD>(nStart) || nIndex >= static_cast<DWORD>(nStart + nSize))
                continue;
            // Configuration words wait for the configuration step.
            if (InCfgArea(m_chip.Traits(), nCell))
                continue;
            pbyGroup[nIndex] = record.ByteAt(i);
            if (bAhead)
                m_blockSentWords.Mark(BlockCellKey(byUpper, nCell & ~1u),
                                      BlockCellKey(byUpper, nCell & ~1u) + 1);
        }
    }
}

// A configuration word of the 12- and 14-bit PICs is kept for the configuration step, a PIC18
// configuration record outside the configuration pass is marked and passed over: true for both.
bool CZelkorDlg::KeepConfigWord(DWORD nWordAddr, BOOL bCfgPass) {
    const CFamilyTraits& traits = m_chip.Traits();
    const DWORD nHexAddr = 2 * nWordAddr;
    if (traits.nCommandSet == ECommandSet::kPic12Bit && nHexAddr == traits.nHexCfg) {
        m_wCfgWord1 = m_wHexWord;
        m_bNoCfgInHex = 0;
        return true;
    }
    if (traits.nCommandSet == ECommandSet::kPic14Bit && nHexAddr >= traits.nHexCfg &&
        nHexAddr < traits.nHexCfg + 2u * m_chip.nCfgCount) {
        if (nHexAddr == traits.nHexCfg)
            m_wCfgWord1 = m_wHexWord;
        else if (nHexAddr == traits.nHexCfg + 2)
            m_wCfgWord2 = m_wHexWord;
        m_bNoCfgInHex = 0;
        return true;
    }
    if (traits.nCommandSet == ECommandSet::kPic18 && m_hex.Upper() == HexSegment(traits.nHexCfg) &&
        !bCfgPass) {
        if (m_bNoCfgInHex) {
            m_nCfgRecordPos = m_hex.RecordPos();
            m_bNoCfgInHex = 0;
        }
        SkipHexRecord();
        return true;
    }
    return false;
}

// In data-EEPROM mode the programmer takes every chunk for EEPROM cells: a record that belongs
// elsewhere (program memory after the EEPROM, a segment above it) is sent in the chip's own mode
// again.
BOOL CZelkorDlg::FollowProgramEepromMode(DWORD nHexAddr) {
    const CFamilyTraits& traits = m_chip.Traits();
    const int bDataWord = InDataEeprom(traits, nHexAddr, m_hex.Upper()) ? 1 : 0;
    if (bDataWord == m_bProgDataMem)
        return TRUE;
    m_bProgDataMem = bDataWord;
    CloseStream();
    const BYTE byChipCode = m_chip.byChipCode;
    if (bDataWord && traits.nBlockRule == EBlockRule::kChipCodeBit)
        m_chip.byChipCode = static_cast<BYTE>(m_chip.byChipCode & ~kChipCodeBlock);
    const BOOL bSetup =
        SetupChip(m_nVddIndex, 0, static_cast<BYTE>(m_chip.byBusParam | (bDataWord ? kModeDataEeprom : 0)));
    m_chip.byChipCode = byChipCode;
    if (!bSetup || !SendProgOverrides())
        return FALSE;
    OpenStream(kCmdProgram);
    return TRUE;
}

BOOL CZelkorDlg::RunProgramLoop(BOOL bCfgPass) {
    m_byProgUpper = m_hex.Upper();
    m_bProgDataMem = 0;
    m_bProgIdArea = 0;
    m_byProgI2CBlock = 0;
    m_nProgCounter = 3;
    const CFamilyTraits& traits = m_chip.Traits();
    const bool bCodeBlocks =
        traits.nBlockRule == EBlockRule::kChipCodeBit && (m_chip.byChipCode & kChipCodeBlock);
    m_blockGroupRecords.clear();
    m_blockGroupRecords.shrink_to_fit();
    m_blockSentWords.Clear();
    if (!bCfgPass && (traits.nBlockRule == EBlockRule::kProgramMemory || bCodeBlocks))
        IndexBlockGroups();

    for (;;) {
        if (!ReadHexWord(&m_wHexWord))
            return FALSE;
        if (m_hex.Eof())
            return TRUE;
        const DWORD nHexAddr = static_cast<WORD>(m_hex.Addr() - 2);
        const DWORD nWordAddr = nHexAddr >> 1;

        if (bCfgPass) {
            // Every configuration record is programmed; whatever else follows is passed over.
            if (m_hex.Upper() != kPic18UpperCfg) {
                SkipHexRecord();
                continue;
            }
        } else if (m_hex.Upper() != m_byProgUpper && m_hex.Upper() != kPic18UpperCfg) {
            m_byProgUpper = m_hex.Upper();
            CloseStream();
            if (!SetParam(kSlotUpper, m_hex.Upper()))
                return FALSE;
            OpenStream(kCmdProgram);
        }

        // Configuration words wait for the configuration step.
        if (KeepConfigWord(nWordAddr, bCfgPass))
            continue;
        // An earlier block has carried this word already.
        if (!m_blockSentWords.Empty() && m_blockSentWords.Test(BlockCellKey(m_hex.Upper(), nHexAddr)))
            continue;

        if (!FollowProgramEepromMode(nHexAddr))
            return FALSE;
        if (traits.nCommandSet == ECommandSet::kPic18 && !m_bProgIdArea &&
            m_hex.Upper() == HexSegment(traits.nHexId)) {
            m_bProgIdArea = 1;
            CloseStream();
            if (!SetupChip(m_nVddIndex, 0, m_chip.byBusParam))
                return FALSE;
            OpenStream(kCmdProgram);
        }
        if (m_chip.I2CBlocks() && !SelectI2CBlock(m_byProgI2CBlock, kCmdProgram, nHexAddr))
            return FALSE;
        if (traits.nBlockRule == EBlockRule::kChipCodeBit && (m_chip.byChipSub & kChipSubSlot16) &&
            nHexAddr >= traits.nHexId) {
            CloseStream();
            // Unanswered, the chunks would be taken as the value the programmer still waits for.
            if (!SetParam(kSlotChipSub, static_cast<BYTE>(m_chip.byChipSub & ~kChipSubSlot16)))
                return FALSE;
            OpenStream(kCmdProgram);
        }

        DWORD nAddr = nHexAddr;
        if (traits.nEepromChunkAddress == EEepromChunkAddress::kFromRegionStart &&
            InDataEeprom(traits, nAddr, m_hex.Upper()))
            nAddr -= traits.nHexEeprom;
        // Block chunks are built from aligned words; a word at an odd address goes as a record.
        // The block bit of the chip code covers program memory and the ID words.
        const bool bBlock =
            ((traits.nBlockRule == EBlockRule::kProgramMemory && m_hex.Upper() < HexSegment(traits.nHexId)) ||
             (bCodeBlocks && nAddr < traits.nHexId + 2 * kStreamIdWords)) &&
            (nAddr & 1) == 0;
        const BOOL bSent = bBlock ? SendBlockChunk(nAddr, nHexAddr) : SendRecordChunk(nAddr, nHexAddr);
        if (!bSent)
            return FALSE;
    }
}

BOOL CZelkorDlg::SendRecordChunk(DWORD nAddr, DWORD nHexAddr) {
    // The rest of the record, from the word just read. A 255-byte record at an odd address is read
    // as 256 bytes, one more than a chunk holds: its last word then goes as a chunk of its own.
    BYTE abyData[256];
    const int nCount = m_hex.BytesLeft() + 2 > 255 ? 254 : m_hex.BytesLeft() + 2;
    abyData[0] = static_cast<BYTE>(m_wHexWord & 0xFF);
    abyData[1] = static_cast<BYTE>(m_wHexWord >> 8);
    int nFilled = 2;
    while (nFilled < nCount && m_hex.BytesLeft() != 0) {
        // A configuration word in the same record ends the chunk: the loop reads it next and
        // keeps it for the configuration step.
        if (m_chip.Traits().nCommandSet == ECommandSet::kPic14Bit && m_hex.Addr() == m_chip.Traits().nHexCfg)
            break;
        WORD wWord = 0xFFFF;
        if (!ReadHexWord(&wWord))
            return FALSE;
        abyData[nFilled++] = static_cast<BYTE>(wWord & 0xFF);
        if (nFilled < nCount)
            abyData[nFilled++] = static_cast<BYTE>(wWord >> 8);
    }

    BYTE byLow = static_cast<BYTE>(nAddr & 0xFF);
    BYTE byHigh = static_cast<BYTE>((nAddr >> 8) & 0xFF);
    if (m_chip.Traits().nEepromChunkAddress == EEepromChunkAddress::kCellIndex &&
        InDataEeprom(m_chip.Traits(), nAddr, m_hex.Upper())) {
        // The PIC18 EEPROM takes cell numbers: one cell per HEX word.
        byLow = static_cast<BYTE>((nAddr >> 1) & 0xFF);
        byHigh = static_cast<BYTE>((nAddr >> 9) & 0xFF);
    }
    return SendProgramChunk(abyData, nFilled, byLow, byHigh, nHexAddr + nFilled);
}

BOOL CZelkorDlg::SendBlockChunk(DWORD nAddr, DWORD nHexAddr) {
    BYTE abyBlock[kBlockSize];
    std::memset(abyBlock, 0xFF, sizeof abyBlock);
    const DWORD nGroup = nAddr & ~0xFu;
    const BYTE byUpper = m_hex.Upper();
    // Buffer indexes the block's words cover. A record running past the group's end is cut at the
    // group boundary; the loop takes its remaining words into the next chunk.
    int nLow = static_cast<int>(nAddr & 0xF);
    int nHigh = nLow;
    auto PutRecord = [&](int nIndex, WORD wFirst) -> BOOL {
        if (nIndex < nLow)
            nLow = nIndex;
        abyBlock[nIndex] = static_cast<BYTE>(wFirst & 0xFF);
        abyBlock[nIndex + 1] = static_cast<BYTE>(wFirst >> 8);
        nIndex += 2;
        while (m_hex.BytesLeft() != 0 && nIndex < kBlockSize) {
            // A configuration word in the same record ends the block: the loop reads it next and
            // keeps it for the configuration step.
            if (InCfgArea(m_chip.Traits(), m_hex.Addr()))
                break;
            WORD wWord = 0xFFFF;
            if (!ReadHexWord(&wWord))
                return FALSE;
            abyBlock[nIndex] = static_cast<BYTE>(wWord & 0xFF);
            abyBlock[nIndex + 1] = static_cast<BYTE>(wWord >> 8);
            nIndex += 2;
        }
        if (nIndex > nHigh)
            nHigh = nIndex;
        return TRUE;
    };
    if (!PutRecord(static_cast<int>(nAddr & 0xF), m_wHexWord))
        return FALSE;

    // Merge the following records of the same group; the first word that does not belong is read
    // again by the loop.
    while (m_hex.BytesLeft() == 0) {
        const CHexCursor before = m_hex;
        WORD wWord = 0xFFFF;
        if (!ReadHexWord(&wWord))
            return FALSE;
        const DWORD nNext = static_cast<WORD>(m_hex.Addr() - 2);
        const bool bMerge = !m_hex.Eof() && m_hex.Upper() < kPic18UpperId && m_hex.Upper() == byUpper &&
                            (nNext & ~0xFu) == nGroup && (nNext & 1) == 0 &&
                            !InCfgArea(m_chip.Traits(), nNext);
        if (!bMerge) {
            m_hex = before;
            break;
        }
        if (!PutRecord(static_cast<int>(nNext & 0xF), wWord))
            return FALSE;
    }

    // The block is the 8-byte half of the group that holds its words, or the whole group.
    int nStart = 0;
    int nSize = kBlockSize;
    const CFamilyTraits& traits = m_chip.Traits();
    const bool bWhole = ((m_chip.byChipSub & kChipSubSlot16) && nAddr < traits.nHexId) ||
                        traits.nBlockRule == EBlockRule::kProgramMemory;
    if (!bWhole && (nHigh <= 8 || nLow >= 8)) {
        nStart = nLow >= 8 ? 8 : 0;
        nSize = 8;
    }
    // The filler must not overwrite a cell that another record of the file defines: such cells go
    // with their own values (a file in address order has none).
    FillBlockFromFile(abyBlock, nHexAddr & ~0xFu, nStart, nSize, byUpper);
    const DWORD nBlockAddr = nGroup + nStart;
    const DWORD nBlockHexAddr = (nHexAddr & ~0xFu) + nStart;
    return SendProgramChunk(abyBlock + nStart, nSize, static_cast<BYTE>(nBlockAddr & 0xFF),
                            static_cast<BYTE>((nBlockAddr >> 8) & 0xFF), nBlockHexAddr + nSize);
}

BOOL CZelkorDlg::SendProgramChunk(const BYTE* pbyData, int nCount, BYTE byAddrLow, BYTE byAddrHigh,
                                  DWORD nEndAddr) {
    BYTE bySum = static_cast<BYTE>(nCount + byAddrLow + byAddrHigh);
    SendByte(static_cast<BYTE>(nCount));
    SendByte(byAddrLow);
    SendByte(byAddrHigh);
    for (int i = 0; i < nCount; ++i) {
        SendByte(pbyData[i]);
        bySum = static_cast<BYTE>(bySum + pbyData[i]);
    }
    SetProgressPos(m_nProgCounter);
    ++m_nProgCounter;
    SendByte(bySum);
    return ReceiveProgramReplies(pbyData, nCount, nEndAddr);
}

BOOL CZelkorDlg::ReceiveProgramReplies(const BYTE* pbyData, int nCount, DWORD nEndAddr) {
    const CFamilyTraits& traits = m_chip.Traits();
    const bool bPic18 = traits.nCommandSet == ECommandSet::kPic18;
    for (;;) {
        BYTE byReply;
        if (ReceiveByte(&byReply) != EReceive::kReceived)
            return FALSE;
        if (byReply == kReplyDone)
            return TRUE;
        if (byReply == kReplyError) {
            m_strLastStatus = Tr("Программирование: ");
            BYTE byCode;
            // Without its code the error cannot be told; the pass still fails.
            if (ReceiveByte(&byCode) != EReceive::kReceived)
                return FALSE;
            ReportProgrammerError(byCode);
            return FALSE;
        }

        BYTE byLow, byHigh;
        if (ReceiveByte(&byLow) != EReceive::kReceived || ReceiveByte(&byHigh) != EReceive::kReceived)
            return FALSE;
        m_wReadBack = static_cast<WORD>(byLow | (byHigh << 8));
        // The reply counts bytes back from the end of the chunk's data.
        const int nOffset = nCount - byReply;
        const BYTE byExpLow = nOffset >= 0 && nOffset < nCount ? pbyData[nOffset] : 0xFF;
        const BYTE byExpHigh = nOffset + 1 >= 0 && nOffset + 1 < nCount ? pbyData[nOffset + 1] : 0xFF;
        m_wExpectedWord = static_cast<WORD>(byExpLow | (byExpHigh << 8));

        DWORD nFail = (nEndAddr - byReply) & 0xFFFF;
        // Files of the large SPI parts reach past 64 KB (two HEX bytes per cell); the type-04 byte
        // names the cell.
        if (traits.bUpperCellAddress)
            nFail += static_cast<DWORD>(m_hex.Upper()) << 16;
        const DWORD nWord = nFail >> 1;
        const char* pszText = nullptr;
        const DWORD nIds = HexIdStart(traits, m_chip.nProgSize);
        if (nWord < m_chip.nProgSize || bPic18)
            pszText = Tr(kCellText);
        else if (traits.nCommandSet == ECommandSet::kPic12Bit && nFail >= nIds &&
                 nFail <= nIds + 2 * kStreamIdWords)
            pszText = Tr(kIdCellText);
        else if (traits.nCommandSet == ECommandSet::kPic14Bit && nFail >= nIds && nFail < traits.nHexCfg)
            pszText = Tr(kIdCellText);
        else if (traits.bDataEeprom && nFail >= traits.nHexEeprom &&
                 nFail < traits.nHexEeprom + 2u * m_chip.nDataSize)
            pszText = Tr(kDataCellText);
        else if (traits.nCommandSet == ECommandSet::kPic14Bit) {
            ShowStatusWithNumbers(Tr(kHexReadErrorText), static_cast<int>(nFail), Tr(kHexReadErrorTail), 0, 0,
                                  "", 0, 0);
            // The programmer waits for its decision: stop, so that the closing step is answered.
            SendByte(kDecisionStop);
            return FALSE;
        } else {
            // A cell outside the chip's areas (a 12-bit PIC beyond its IDs, an EEPROM beyond its
            // size): nothing to tell the user, but the programmer waits for its decision.
            SendByte(kDecisionGoOn);
            continue;
        }

        if (bPic18)
            nFail += static_cast<DWORD>(m_hex.Upper()) << 16;
        NoteCellReport(ECellReport::kNotProgrammed, CellRegionOf(nFail), nFail);
        ShowStatusWithNumbers(pszText, static_cast<int>(nFail), Tr(kWordText), m_wExpectedWord, 1,
                              Tr(kReadBackText), m_wReadBack, 1);
        if (ShowBox(m_strLastStatus, kBoxOkCancel) == kAnswerOk) {
            RecordOutcome(EOutcome::kDoneWithExceptions);
            SendByte(kDecisionGoOn);
            continue;
        }
        SendByte(kDecisionStop);
        m_strLastStatus.clear();
        SetProgressPos(0);
        return FALSE;
    }
}
