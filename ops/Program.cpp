// The Load button: programming pass, verification at the supply limits, configuration step.
#include "app/ZelkorDlg.h"

namespace {

const char* const kConfirmText = TR_NOOP("При выполнении этой операции содержимое памяти МК будет изменено!");
const char* const kVerifyExceptText =
    TR_NOOP("Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.");
const char* const kNoCfgText = TR_NOOP("\nHEX файл не содержит CFG!");
const char* const kWrongChipText = TR_NOOP("Микросхема укзана не верно, либо неисправна!");

// Final texts by mismatch flags (bit 0 Vddmin, bit 1 Vddmax): PIC16 families, then the others.
const char* const kResultPic16[4] = {
    TR_NOOP("HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК"),
    TR_NOOP(
        "HEX файл загружен\n\nПроверка при Vddmin: кроме указаных в сообщениях, несовпадений нет\nПроверка "
        "при "
        "Vddmax: ОК"),
    TR_NOOP(
        "HEX файл загружен\n\nПроверка при Vddmin:     ОК\nПроверка при Vddmax: кроме указаных в сообщениях, "
        "несовпадений нет"),
    TR_NOOP("HEX файл загружен\nПроверка при Vddmin и Vddmax: кроме указаных в сообщениях, несовпадений нет"),
};
const char* const kResultOthers[4] = {
    TR_NOOP("HEX файл успешно загружен\n\nПроверка:     ОК"),
    kResultPic16[1],
    kResultPic16[2],
    TR_NOOP("HEX файл загружен\nПроверка: кроме указаных в сообщениях, несовпадений нет"),
};

} // namespace

void CZelkorDlg::OnLoad() {
    if (!CheckReady(EOperation::kProgram))
        return;
    if (!Confirm(Tr(kConfirmText))) {
        RecordOutcome(EOutcome::kCancelled);
        return;
    }
    ShowStatus(Tr("Программирование."));
    m_nVerifyMismatch = 0;
    m_strLastStatus.clear();

    const BOOL bProgrammed = ProgramHex(FALSE);
    if (bProgrammed) {
        m_bFullVerify = 0;
        if (m_chip.Traits().bVddLimitPasses) {
            ShowStatus(Tr("Проверка при Vddmin."));
            BOOL bOk = VerifyHex(2, FALSE);
            if (bOk) {
                ShowStatus(Tr("Проверка при Vddmax."));
                bOk = VerifyHex(0, FALSE);
            }
            if (bOk)
                bOk = FinishConfig();
            if (!bOk) {
                ReleaseHexText();
                EndOperation();
                RecordOutcome(EOutcome::kFailed);
                return;
            }
        } else {
            ShowStatus(Tr("Проверка."));
            if (!VerifyHex(1, FALSE)) {
                // The cell the pass stopped at, or else the failure the pass ran into.
                const std::string strResult =
                    m_strVerifyResult.empty() ? m_strLastFailure : m_strVerifyResult;
                ReleaseHexText();
                EndOperation();
                ShowStatus(strResult);
                RecordOutcome(EOutcome::kFailed);
                return;
            }
            // The single +5V pass sets no level flag; a mismatch the user passed over must still
            // keep the final text from claiming a clean load.
            if (m_strVerifyResult == Tr(kVerifyExceptText))
                m_nVerifyMismatch |= 3;
        }
        SetProgressPos(0);
        m_strLastStatus = LoadResultText();
        if (m_bNoCfgInHex && m_chip.Traits().bVddLimitPasses)
            m_strLastStatus += Tr(kNoCfgText);
        RecordOutcome(m_bHexOutsideAccepted || (m_nVerifyMismatch & 3) ? EOutcome::kDoneWithExceptions
                                                                       : EOutcome::kDone);
    }
    // A Cancel at a question about the file comes before the first byte: the line stays silent.
    if (m_nOutcome != EOutcome::kCancelled)
        EndOperation();
    ReleaseHexText();
    ShowStatus(m_strLastStatus);
    if (!bProgrammed)
        RecordOutcome(EOutcome::kFailed);
}

std::string CZelkorDlg::LoadResultText() {
    // Data the chip has no place for was passed over on the user's word: no clean load.
    const int nFlags = m_bHexOutsideAccepted ? 3 : m_nVerifyMismatch & 3;
    return Tr(m_chip.Traits().bVddLimitResult ? kResultPic16[nFlags] : kResultOthers[nFlags]);
}

BOOL CZelkorDlg::ProgramHex(BOOL bCfgPass) {
    BYTE byMode;
    if (!bCfgPass) {
        if (!CheckHexFile() || !AskRecordsOutsideChip())
            return FALSE;
        m_hex.Seek(0);
        m_bNoCfgInHex = 1;
        StartHexSegment(0);
        // A configuration word the file leaves out is sent erased, so that a two-word chip whose
        // file holds only word 1 never gets a stale word 2 from an earlier operation.
        const WORD wErased = m_chip.Traits().wWordMask;
        m_wCfgWord1 = wErased;
        m_wCfgWord2 = wErased;
        byMode = m_chip.byBusParam;
    } else {
        StartHexSegment(kPic18UpperCfg);
        byMode = static_cast<BYTE>(m_chip.byBusParam | kModeConfig);
    }

    if (!SetupChip(1, 1, byMode))
        return FALSE;
    m_nVddIndex = 1;
    m_pHost->SetComboSel(IDC_VDD_COMBO, 1);
    m_pHost->KeepPainting();
    if (!SendProgOverrides())
        return FALSE;
    OpenStream(kCmdProgram);

    if (m_chip.WordByWord()) {
        // The smallest I2C EEPROMs take one 2-byte chunk per word; the sender closes the stream.
        if (SendHexWords(FALSE))
            return TRUE;
        m_strLastStatus = Tr(kWrongChipText);
        return FALSE;
    }

    if (!RunProgramLoop(bCfgPass))
        return FALSE;
    CloseStream();

    if (m_chip.Traits().bStatusRegister && !WriteSpiStatus())
        return FALSE;
    return TRUE;
}

BOOL CZelkorDlg::WriteSpiStatus() {
    AskSpiStatus();
    BYTE byStatus = 0;
    if (m_bWpen)
        byStatus |= kSpiStatusWpen;
    if (m_bBp1)
        byStatus |= kSpiStatusBp1;
    if (m_bBp0)
        byStatus |= kSpiStatusBp0;
    if (!SetupChip(1, 0, m_chip.byBusParam))
        return FALSE;
    SendByte(kCmdWriteStatus);
    SendByte(byStatus);
    BYTE byReply;
    return ReceiveByte(&byReply) == EReceive::kReceived;
}

BOOL CZelkorDlg::FinishConfig() {
    if (m_bNoCfgInHex)
        return TRUE;

    if (m_chip.Traits().nCommandSet == ECommandSet::kPic18) {
        StartHexSegment(kPic18UpperCfg);
        m_hex.Seek(m_nCfgRecordPos);
        if (!ProgramHex(TRUE))
            return FALSE;
        m_hex.Seek(m_nCfgRecordPos);
        m_bFullVerify = 1;
        if (!VerifyHex(2, TRUE))
            return FALSE;
        m_hex.Seek(m_nCfgRecordPos);
        return VerifyHex(0, TRUE);
    }

    // The configuration words go out without the chip code's bit 2 (block programming).
    const BYTE byChipCode = m_chip.byChipCode;
    m_chip.byChipCode = static_cast<BYTE>(m_chip.byChipCode & ~kChipCodeBlock);
    const BOOL bOk = ProgramCfgWords(1) && ProgramCfgWords(2) && ProgramCfgWords(0);
    if (bOk)
        CloseStream();
    m_chip.byChipCode = byChipCode;
    return bOk;
}
