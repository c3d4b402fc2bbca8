// The Read button: the whole chip, section by section, straight into the report Read.txt.
#include "app/ZelkorDlg.h"

void CZelkorDlg::OnRead() {
    if (!CheckReady(EOperation::kRead))
        return;
    SetProgressRange(m_chip.nProgSize <= 0x8000 ? m_chip.nProgSize - 2 : 0x7FFE);
    ShowStatus(Tr("Чтение."));
    m_bEditorFailed = false;
    const BOOL bRead = ReadChip();
    if (bRead && m_bEditorFailed) {
        ShowStatus(Tr("Чтение завершено.") + std::string("\n") +
                   Tr("Текстовый редактор не запущен. Отчёт: ") + m_strReportPath);
    } else if (bRead) {
        ShowStatus(Tr("Чтение завершено."));
    } else {
        // Ends whatever stream the programmer may still be in (after a stop, the closing step
        // takes the rest of the stream first).
        if (!IsInterrupted())
            SendByte(kCmdReset);
        ShowStatus(Tr("Чтение не удалось."));
    }
    // A read that stopped half-way leaves the PIC18 ID/configuration state behind.
    m_hex.SetUpper(0);
    m_bReadingIdCfg = 0;
    // The closing step first: flushing the report to the disk takes milliseconds that the
    // programmer would otherwise wait. It is on the disk before the read counts as done.
    EndOperation();
    ReleaseReadReport();
    RecordOutcome(bRead ? EOutcome::kDone : EOutcome::kFailed);
}

BOOL CZelkorDlg::TestReadChecksum(BYTE bySum) {
    BYTE byChecksum;
    if (ReceiveByte(&byChecksum) != EReceive::kReceived)
        return FALSE;
    if (byChecksum != bySum && ShowBox(Tr("Контрольная сумма не совпала!"), kBoxOkCancel) == kAnswerCancel)
        return FALSE;
    if (byChecksum != bySum)
        RecordOutcome(EOutcome::kDoneWithExceptions);
    return TRUE;
}

BOOL CZelkorDlg::ReadWords(BYTE byCount, BYTE& bySum) {
    for (int i = 0; i < byCount; ++i) {
        BYTE byLow, byHigh;
        if (ReceiveByte(&byLow) != EReceive::kReceived || ReceiveByte(&byHigh) != EReceive::kReceived)
            return FALSE;
        if (!PutReportByte(byHigh, m_nReportIndex++) || !PutReportByte(byLow, m_nReportIndex++))
            return FALSE;
        bySum = static_cast<BYTE>(bySum + byLow + byHigh);
    }
    return TRUE;
}

BOOL CZelkorDlg::ReadMainSection(BYTE& bySum) {
    const DWORD P = m_chip.nProgSize;
    const DWORD nCells = m_chip.Traits().bIdCfgAfterProgram ? P + 4 : P;
    // The programmer ends a stream that went wrong with 0xAA, the error code and one more byte, and
    // then falls silent. Those three come as the first bytes of three cells, or, for 16-bit cells,
    // also as three bytes in a row: both are looked for when the silence comes.
    BYTE firstBytes[3] = {0, 0, 0}; // first bytes of the last three cells, oldest first
    BYTE lastBytes[3] = {0, 0, 0};  // the last three bytes received, oldest first
    DWORD nBytes = 0;
    auto Receive = [&](BYTE* pby, bool bFirst) {
        const EReceive nResult = ReceiveByte(pby);
        if (nResult == EReceive::kReceived) {
            lastBytes[0] = lastBytes[1];
            lastBytes[1] = lastBytes[2];
            lastBytes[2] = *pby;
            ++nBytes;
            return true;
        }
        if (nResult == EReceive::kTimedOut) {
            if (bFirst && m_nCellCounter >= 3 && firstBytes[0] == kReplyError) {
                m_strLastStatus.clear();
                ReportProgrammerError(firstBytes[1]);
            } else if (nBytes >= 3 && lastBytes[0] == kReplyError) {
                m_strLastStatus.clear();
                ReportProgrammerError(lastBytes[1]);
            }
        }
        return false;
    };

    for (m_nCellCounter = 0; m_nCellCounter < nCells; ++m_nCellCounter) {
        BYTE byFirst;
        if (!Receive(&byFirst, true))
            return FALSE;
        firstBytes[0] = firstBytes[1];
        firstBytes[1] = firstBytes[2];
        firstBytes[2] = byFirst;
        if (!m_chip.bByteCells) {
            // 16-bit cells go into the report high byte first, as one 4-digit value.
            BYTE bySecond;
            if (!Receive(&bySecond, false))
                return FALSE;
            if (!PutReportByte(bySecond, m_nReportIndex++))
                return FALSE;
            bySum = static_cast<BYTE>(bySum + bySecond);
        }
        if (!PutReportByte(byFirst, m_nReportIndex++))
            return FALSE;
        bySum = static_cast<BYTE>(bySum + byFirst);
        SetProgressPos(static_cast<int>(P > 0x8000 ? m_nCellCounter / 2 : m_nCellCounter));
    }
    return TRUE;
}

// The PIC18's ID and configuration areas after the program memory, whose sum (in bySum) is
// tested here; bySum then holds the configuration's sum, which the caller tests.
BOOL CZelkorDlg::ReadPic18IdCfg(BYTE& bySum) {
    if (!TestReadChecksum(bySum))
        return FALSE;

    m_hex.SetUpper(kPic18UpperId);
    if (!SetupChip(m_nVddIndex, 1, m_chip.byBusParam))
        return FALSE;
    SendByte(kCmdRead);
    SendByte(static_cast<BYTE>(2 * m_chip.nIdCount));
    SendByte(0);
    m_bReadingIdCfg = 1;
    bySum = 0;
    if (!ReadWords(static_cast<BYTE>(m_chip.nIdCount), bySum) || !TestReadChecksum(bySum))
        return FALSE;

    m_hex.SetUpper(kPic18UpperCfg);
    if (!SetupChip(m_nVddIndex, 1, m_chip.byBusParam))
        return FALSE;
    SendByte(kCmdRead);
    m_hex.SetUpper(0);
    SendByte(static_cast<BYTE>(2 * m_chip.nCfgCount));
    SendByte(0);
    bySum = 0;
    if (!ReadWords(static_cast<BYTE>(m_chip.nCfgCount), bySum))
        return FALSE;
    m_bReadingIdCfg = 0;
    return TRUE;
}

// The data EEPROM, read in a pass of its own with its own sum.
BOOL CZelkorDlg::ReadDataEeprom() {
    const DWORD nDataSpan = 2u * m_chip.nDataSize;
    if (!SetupChip(m_nVddIndex, 0, static_cast<BYTE>(m_chip.byBusParam | kModeDataEeprom)))
        return FALSE;
    SendByte(kCmdRead);
    SendByte(static_cast<BYTE>(nDataSpan & 0xFF));
    SendByte(static_cast<BYTE>((nDataSpan >> 8) & 0xFF));
    BYTE bySum = 0;
    SetProgressRange(m_chip.nDataSize);
    for (DWORD n = 0; n < m_chip.nDataSize; ++n) {
        BYTE by;
        if (ReceiveByte(&by) != EReceive::kReceived)
            return FALSE;
        if (!PutReportByte(0x00, m_nReportIndex++) || !PutReportByte(by, m_nReportIndex++))
            return FALSE;
        bySum = static_cast<BYTE>(bySum + by);
        SetProgressPos(static_cast<int>(n));
    }
    return TestReadChecksum(bySum);
}

BOOL CZelkorDlg::ReadChip() {
    const DWORD nSpan = 2 * m_chip.nProgSize; // the read count is twice the cells whatever their width
    m_hex.SetUpper(0);
    if (!SetupChip(m_nVddIndex, 1, m_chip.byBusParam))
        return FALSE;
    if (!CreateReadReport())
        return FALSE;

    m_bReadingIdCfg = 0;
    m_nReportIndex = 0;
    // A programmer whose answer was lost still waits for the slot's value: the read command and
    // its count would be taken as that value and as commands of their own.
    if (!SetParam(kSlotCountHigh, static_cast<BYTE>((nSpan >> 16) & 0xFF)))
        return FALSE;
    SendByte(kCmdRead);
    SendByte(static_cast<BYTE>(nSpan & 0xFF));
    SendByte(static_cast<BYTE>((nSpan >> 8) & 0xFF));

    BYTE bySum = 0;
    if (!ReadMainSection(bySum))
        return FALSE;

    if (m_chip.Traits().nCommandSet == ECommandSet::kPic18 && !ReadPic18IdCfg(bySum))
        return FALSE;

    if (m_chip.Traits().bIdCfgAfterProgram) {
        // The configuration word stays for the verification, which compares the 12-bit one with it.
        if (ReceiveByte(&m_byCfgLow) != EReceive::kReceived ||
            ReceiveByte(&m_byCfgHigh) != EReceive::kReceived)
            return FALSE;
        if (!PutReportByte(m_byCfgHigh, m_nReportIndex++) || !PutReportByte(m_byCfgLow, m_nReportIndex++))
            return FALSE;
        bySum = static_cast<BYTE>(bySum + m_byCfgLow + m_byCfgHigh);
    }

    if (m_chip.Traits().bStatusRegister) {
        BYTE byStatus;
        if (ReceiveByte(&byStatus) != EReceive::kReceived)
            return FALSE;
        if (!PutReportByte(byStatus, m_nReportIndex++))
            return FALSE;
        bySum = static_cast<BYTE>(bySum + byStatus);
    }

    if (!TestReadChecksum(bySum))
        return FALSE;

    if (m_chip.Traits().bDataEeprom && !ReadDataEeprom())
        return FALSE;

    // The editor opens the file: the whole report is in it first.
    if (!StoreReadReport()) {
        ShowBox(Tr("Ошибка обращения к файлу read.txt."), kBoxOk);
        return FALSE;
    }
    // The editor runs on its own; one that cannot be started leaves the report's place in the
    // status text. A read that was stopped opens nothing.
    if (!IsInterrupted())
        m_bEditorFailed = !StartEditor(m_strReportPath) && !m_bEditorOff;
    return TRUE;
}
