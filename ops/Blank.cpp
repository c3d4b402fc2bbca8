// The blank check: the programmer scans the memory and reports only the cells that are not blank;
// the host then reads the ID locations and the configuration and composes one result text.
#include "app/ZelkorDlg.h"
#include "chips/Pic18Config.h"
#include "protocol/BlankScanTime.h"

#include <algorithm>

namespace {

const char kNotAllText[] = TR_NOOP(" (кроме указаных ячеек)");
const char kChecksumText[] = TR_NOOP("Контрольная сумма не совпала!");

} // namespace

void CZelkorDlg::OnBlankCheck() {
    if (!CheckReady(EOperation::kBlank))
        return;
    SetProgressRange(m_chip.nProgSize);
    ShowStatus(Tr("Проверка чистой памяти."));
    const EBlankResult nResult = BlankCheck();
    m_nReplyTimeoutMs = m_replyTimeouts.nReplyMs;
    EndOperation();
    SetProgressPos(0);
    ShowStatus(m_strLastStatus);
    // A memory found not blank has recorded that already.
    RecordOutcome(nResult == EBlankResult::kComposed ? EOutcome::kDone : EOutcome::kFailed);
}

BYTE CZelkorDlg::FactoryCfgByte(int nIndex, int& bKnown) {
    bKnown = 0;
    int nCount = 0;
    const BYTE* pValues = Pic18FactoryConfig(m_chip.nPic18Variant, &nCount);
    if (!pValues || nIndex < 0 || nIndex >= nCount)
        return 0;
    bKnown = 1;
    return pValues[nIndex];
}

void CZelkorDlg::StartBlankScan(DWORD nSpan) {
    SendByte(kCmdRead);
    SendByte(static_cast<BYTE>(nSpan & 0xFF));
    SendByte(static_cast<BYTE>((nSpan >> 8) & 0xFF));
    m_openStream = EStream::kBlankScan;
    SetProgressPos(0);
    if (m_chip.nProgSize >= kBlankScanCellsPerStep) {
        // The programmer answers only when it has scanned the whole memory: the wait must outlast
        // the time announced.
        const BYTE bySeconds = static_cast<BYTE>(BlankScanSeconds(m_chip.nProgSize));
        m_strLastStatus = Tr("Проверка запущена и займет ") + std::to_string(bySeconds) + Tr(" секунд");
        ShowStatus(m_strLastStatus);
        m_nReplyTimeoutMs = m_replyTimeouts.BlankScanMs(m_chip.nProgSize);
    }
}

void CZelkorDlg::StopBlankCheck() {
    SendByte(kDecisionStop);
    m_openStream = EStream::kNone;
    m_strLastStatus.clear();
    m_nVddIndex = 1;
    m_pHost->SetComboSel(IDC_VDD_COMBO, 1);
}

// A report's distance N from the end of the span has 16 bits; spans above 0x10000 bytes (the
// largest PIC18F parts) need the bits above. The scan reports cells in address order, so the
// distances fall: take the largest distance below the previous one whose low 16 bits are N. This is
// exact while the first report lies in the first 64 KB of the span and no two reports are 64 KB or
// more apart; smaller spans give N itself.
long long CZelkorDlg::UnwrapBlankDistance(long long N, long long& nLastDistance) {
    long long nDistance = N + ((nLastDistance - 2 - N) & ~0xFFFFLL);
    if (nDistance < 0 || nDistance > nLastDistance - 2)
        nDistance = N; // the programmer said something else: fall back on N alone
    nLastDistance = nDistance;
    return nDistance;
}

int CZelkorDlg::ScanBlankRegion(DWORD nSpan, int bDataRegion, int& bFound) {
    // N counts down the span from its end; above 0x10000 bytes it is unwrapped as reports arrive.
    const long long nCappedSpan = std::min<long long>(nSpan, 0x10000);
    long long nLastDistance = nSpan;
    for (;;) {
        BYTE byLow, byHigh;
        if (ReceiveByte(&byLow) != EReceive::kReceived || ReceiveByte(&byHigh) != EReceive::kReceived)
            return 0;
        const long long N = (byHigh << 8) | byLow;
        if (N == kBlankScanEnd)
            return 1;
        long long nAddr =
            nSpan > 0x10000 ? (static_cast<long long>(nSpan) - UnwrapBlankDistance(N, nLastDistance) - 2) / 2
                            : (nCappedSpan - N - 2) / 2;
        // A 14-bit PIC's data EEPROM is named by its word address in the HEX files.
        if (bDataRegion && m_chip.Traits().nCommandSet == ECommandSet::kPic14Bit)
            nAddr += m_chip.Traits().nHexEeprom / 2;
        bFound = 1;
        BYTE byContentLow, byContentHigh;
        if (ReceiveByte(&byContentLow) != EReceive::kReceived ||
            ReceiveByte(&byContentHigh) != EReceive::kReceived)
            return 0;
        const int nContent =
            (m_chip.bByteCells || bDataRegion) ? byContentLow : ((byContentHigh << 8) | byContentLow);
        const char* pszPrefix = bDataRegion         ? Tr("В памяти данных по адресу 0x")
                                : m_chip.bByteCells ? Tr("По адресу 0x")
                                                    : Tr("В памяти программ по адресу 0x");
        NoteCellReport(ECellReport::kNotBlank,
                       bDataRegion         ? ECellRegion::kData
                       : m_chip.bByteCells ? ECellRegion::kMemory
                                           : ECellRegion::kProgram,
                       static_cast<DWORD>(nAddr));
        ShowStatusWithNumbers(pszPrefix, static_cast<int>(nAddr), Tr(" содержится слово 0x"), nContent, 1, "",
                              0, 0);
        RecordOutcome(EOutcome::kFailed); // not blank: this cell is the cause
        if (ShowBox(m_strLastStatus, kBoxOkCancel) == kAnswerCancel) {
            StopBlankCheck();
            return 0;
        }
        SendByte(kDecisionGoOn);
    }
}

CZelkorDlg::EBlankResult CZelkorDlg::ScanBlankSpi(DWORD nSpan) {
    int bFound = 0;
    for (;;) {
        BYTE by1, by2, by3;
        if (ReceiveByte(&by1) != EReceive::kReceived || ReceiveByte(&by2) != EReceive::kReceived ||
            ReceiveByte(&by3) != EReceive::kReceived)
            return EBlankResult::kStopped;
        if ((by2 << 8 | by3) == kBlankScanEnd) {
            // The end marker carries the STATUS register in its first byte.
            m_strLastStatus = Tr("Память чистая");
            if (bFound)
                m_strLastStatus += Tr(kNotAllText);
            m_strLastStatus += Tr(", регистр STATUS=0x") + FormatHex(by1);
            m_nVddIndex = 1;
            m_pHost->SetComboSel(IDC_VDD_COMBO, 1);
            return EBlankResult::kComposed;
        }
        // The fourth byte of a report carries bits 16 to 23 of the distance for spans above
        // 0x10000 bytes (SPI and I2C parts from 64Kx8 on); smaller spans have no use for it.
        BYTE byDistanceHigh;
        if (ReceiveByte(&byDistanceHigh) != EReceive::kReceived)
            return EBlankResult::kStopped;
        long long N = (by2 << 8) | by1;
        if (nSpan > 0x10000 && (static_cast<long long>(byDistanceHigh) << 16 | N) <= nSpan - 2)
            N |= static_cast<long long>(byDistanceHigh) << 16;
        const long long nAddr = (static_cast<long long>(nSpan) - N - 2) / 2;
        NoteCellReport(ECellReport::kNotBlank, ECellRegion::kMemory, static_cast<DWORD>(nAddr));
        ShowStatusWithNumbers(Tr("По адресу 0x"), static_cast<int>(nAddr), Tr(" содержится байт 0x"), by3, 1,
                              "", 0, 0);
        RecordOutcome(EOutcome::kFailed); // not blank
        if (ShowBox(m_strLastStatus, kBoxOkCancel) == kAnswerCancel) {
            StopBlankCheck();
            return EBlankResult::kStopped;
        }
        SendByte(kDecisionGoOn);
        bFound = 1;
    }
}

CZelkorDlg::EBlankResult CZelkorDlg::ReadBlankIdCfg(WORD* pwIds, int& bIdNotBlank, std::string& strCfgText) {
    const CFamilyTraits& traits = m_chip.Traits();
    const bool bPic18 = traits.nCommandSet == ECommandSet::kPic18;
    BYTE bySum = 0;
    if (bPic18) {
        if (!SetupChip(m_nVddIndex, 1, m_chip.byBusParam) || !SetParam(kSlotUpper, kPic18UpperId))
            return EBlankResult::kStopped;
        SendByte(kCmdRead);
        SendByte(static_cast<BYTE>(2 * m_chip.nIdCount));
        SendByte(0);
    }
    for (int i = 0; i < m_chip.nIdCount; ++i) {
        BYTE byLow, byHigh;
        if (ReceiveByte(&byLow) != EReceive::kReceived || ReceiveByte(&byHigh) != EReceive::kReceived)
            return EBlankResult::kStopped;
        pwIds[i] = static_cast<WORD>((byHigh << 8) | byLow);
        bySum = static_cast<BYTE>(bySum + byLow + byHigh);
        // The 12-bit PICs keep a 4-bit ID in each word; on a PIC18 each byte is an ID location
        // of its own.
        if (byLow != 0xFF || (traits.nBlankIdHigh >= 0 && byHigh != traits.nBlankIdHigh))
            bIdNotBlank = 1;
    }
    if (!bPic18) {
        if (ReceiveByte(&m_byCfgLow) != EReceive::kReceived ||
            ReceiveByte(&m_byCfgHigh) != EReceive::kReceived)
            return EBlankResult::kStopped;
        bySum = static_cast<BYTE>(bySum + m_byCfgLow + m_byCfgHigh);
    }
    BYTE byChecksum;
    if (ReceiveByte(&byChecksum) != EReceive::kReceived)
        return EBlankResult::kStopped;
    if (byChecksum != bySum) {
        ShowBox(Tr(kChecksumText), kBoxOk);
        return EBlankResult::kChecksum;
    }
    if (!bPic18)
        return EBlankResult::kComposed;

    if (!SetupChip(m_nVddIndex, 1, m_chip.byBusParam) || !SetParam(kSlotUpper, kPic18UpperCfg))
        return EBlankResult::kStopped;
    SendByte(kCmdRead);
    SendByte(static_cast<BYTE>(2 * m_chip.nCfgCount));
    SendByte(0);
    bySum = 0;
    int nDiffering = 0;
    const int nBytes = 2 * m_chip.nCfgCount;
    for (int i = 0; i < nBytes; ++i) {
        BYTE by;
        if (ReceiveByte(&by) != EReceive::kReceived)
            return EBlankResult::kCfgMissing;
        bySum = static_cast<BYTE>(bySum + by);
        int bKnown;
        const BYTE byFactory = FactoryCfgByte(i, bKnown);
        if (bKnown && by != byFactory) {
            strCfgText += Tr("\nБайт конфигурации по адр ") +
                          FormatHex(static_cast<int>(traits.nHexCfg) + i) + ":  " + FormatHex(by);
            ++nDiffering;
        }
    }
    if (nDiffering != 0)
        RecordOutcome(EOutcome::kFailed); // configuration not at its factory values
    if (nDiffering == 0)
        strCfgText = Tr("\nБайты конфигурации чистые");
    else if (nDiffering < nBytes)
        strCfgText += Tr("\nостальные байты конфигурации имеют заводские значения");
    BYTE byCfgChecksum;
    if (ReceiveByte(&byCfgChecksum) != EReceive::kReceived)
        return EBlankResult::kStopped;
    if (byCfgChecksum != bySum) {
        ShowBox(Tr(kChecksumText), kBoxOk);
        return EBlankResult::kChecksum;
    }
    return EBlankResult::kComposed;
}

CZelkorDlg::EBlankResult CZelkorDlg::BlankCheck() {
    const int nVdd = m_pHost->GetComboSel(IDC_VDD_COMBO);
    m_hex.SetUpper(0);
    if (!SetupChip(nVdd, 1, static_cast<BYTE>(m_chip.byBusParam | kModeBlank)))
        return EBlankResult::kStopped;

    m_strLastStatus.clear();
    const DWORD nSpan = 2 * m_chip.nProgSize;
    // A programmer whose answer was lost still waits for the slot's value: the scan command and its
    // count would be taken as that value and as commands of their own. The value it gets instead
    // (1) leaves the closing step its answer.
    if (!SetParam(kSlotCountHigh, static_cast<BYTE>((nSpan >> 16) & 0xFF))) {
        SendByte(kCmdReset);
        return EBlankResult::kStopped;
    }
    StartBlankScan(nSpan);

    const CFamilyTraits& traits = m_chip.Traits();
    if (traits.bStatusRegister)
        return ScanBlankSpi(nSpan);

    int bProgFound = 0;
    if (!ScanBlankRegion(nSpan, 0, bProgFound))
        return EBlankResult::kStopped;
    m_strLastStatus.clear();

    const bool bPic = traits.bPic;
    WORD ids[16] = {};
    int bIdNotBlank = 0;
    std::string strCfgText;
    if (bPic) {
        if (m_chip.nIdCount > 16)
            return EBlankResult::kStopped;
        const EBlankResult nResult = ReadBlankIdCfg(ids, bIdNotBlank, strCfgText);
        if (nResult != EBlankResult::kComposed)
            return nResult;
    }

    bool bDataScanned = false;
    int bDataFound = 0;
    if (traits.bDataEeprom && m_chip.nDataSize != 0) {
        const DWORD nDataSpan = 2u * m_chip.nDataSize;
        if (!SetupChip(m_nVddIndex, 0, static_cast<BYTE>(m_chip.byBusParam | kModeBlank | kModeDataEeprom)))
            return EBlankResult::kStopped;
        StartBlankScan(nDataSpan);
        if (!ScanBlankRegion(nDataSpan, 1, bDataFound))
            return EBlankResult::kStopped;
        m_strLastStatus.clear();
        bDataScanned = true;
    }

    std::string strResult = bPic ? Tr("Проверка чистоты памяти  окончена\nПамять программ чистая")
                                 : Tr("Проверка чистоты памяти  окончена\nПамять чистая");
    if (bProgFound)
        strResult += Tr(kNotAllText);
    if (bDataScanned) {
        strResult += Tr("\nПамять данных чистая");
        if (bDataFound)
            strResult += Tr(kNotAllText);
    }
    if (bIdNotBlank) {
        for (int i = 0; i < m_chip.nIdCount; ++i)
            strResult += "\nID" + std::to_string(i) + "=0x" + FormatHex(ids[i]);
    } else if (bPic) {
        strResult += Tr("\nЯчейки ID чистые");
    }
    if (bIdNotBlank)
        RecordOutcome(EOutcome::kFailed); // not blank
    if (traits.nCommandSet == ECommandSet::kPic18)
        strResult += strCfgText;
    else if (bPic)
        strResult += "\n\nCFG=0x" + FormatHex((m_byCfgHigh << 8) | m_byCfgLow);

    m_strLastStatus = strResult;
    m_nVddIndex = 1;
    m_pHost->SetComboSel(IDC_VDD_COMBO, 1);
    return EBlankResult::kComposed;
}
