// PIC16 configuration words: programmed at +5V, then compared at Vddmin and Vddmax, as one chunk.
#include "app/ZelkorDlg.h"

namespace {

const char* const kReadBackText = TR_NOOP("\nСчитывается из памяти     0x");

} // namespace

// The command, then the configuration words as one chunk at the family's configuration address.
void CZelkorDlg::SendCfgChunk(BYTE byCommand, bool bTwoWords, const WORD* pwWords) {
    const DWORD nCfgAddr = m_chip.Traits().nHexCfg;
    const BYTE abyChunk[3] = {static_cast<BYTE>(bTwoWords ? 4 : 2), static_cast<BYTE>(nCfgAddr & 0xFF),
                              static_cast<BYTE>((nCfgAddr >> 8) & 0xFF)};
    BYTE bySum = 0;
    OpenStream(byCommand);
    for (BYTE by : abyChunk) {
        SendByte(by);
        bySum = static_cast<BYTE>(bySum + by);
    }
    for (int i = 0; i < (bTwoWords ? 2 : 1); ++i) {
        const BYTE byLow = static_cast<BYTE>(pwWords[i] & 0xFF);
        const BYTE byHigh = static_cast<BYTE>(pwWords[i] >> 8);
        SendByte(byLow);
        SendByte(byHigh);
        bySum = static_cast<BYTE>(bySum + byLow + byHigh);
    }
    SendByte(bySum);
}

BOOL CZelkorDlg::ProgramCfgWords(int nMode) {
    int nVddIndex;
    BYTE byCommand;
    const char* pszPrefix;
    switch (nMode) {
    case 1:
        nVddIndex = 1;
        byCommand = kCmdProgram;
        pszPrefix = Tr("Неудается запрограммировать CFG!\nПрограммируется слово   0x");
        break;
    case 2:
        nVddIndex = 2;
        byCommand = kCmdVerify;
        pszPrefix =
            Tr("Проверка при Vddmin: CFG не совпадает с загруженой!\n\nПрограммировалось:         0x");
        break;
    case 0:
        nVddIndex = 0;
        byCommand = kCmdVerify;
        pszPrefix =
            Tr("Проверка при Vddmax: CFG не совпадает с загруженой!\n\nПрограммировалось:         0x");
        break;
    default:
        return FALSE;
    }

    if (!SetupChip(nVddIndex, 0, static_cast<BYTE>(m_chip.byBusParam | kModeConfig)))
        return FALSE;
    if (nMode == 1 && !SendProgOverrides())
        return FALSE;

    const bool bTwoWords = m_chip.nCfgCount == 2;
    const WORD awWords[2] = {m_wCfgWord1, m_wCfgWord2};
    SendCfgChunk(byCommand, bTwoWords, awWords);

    BYTE byReply;
    if (ReceiveByte(&byReply) != EReceive::kReceived)
        return FALSE;
    for (int nReport = 0;; ++nReport) {
        if (byReply == kReplyDone) {
            CloseStream();
            return TRUE;
        }
        // Any other reply reports a word that did not program or does not match, 0xAA included.
        BYTE byLow, byHigh;
        if (ReceiveByte(&byLow) != EReceive::kReceived || ReceiveByte(&byHigh) != EReceive::kReceived)
            return FALSE;
        const WORD wRead = static_cast<WORD>(byLow | (byHigh << 8));
        // The report's value is the word's distance from the end of the chunk's data: 4 for the
        // first of two words, 2 for the second. Any other value falls back on the order of the
        // reports; one beyond the chunk's words is shown with its last word.
        int nWord = nReport == 0 || !bTwoWords ? 0 : 1;
        if (bTwoWords && (byReply == 4 || byReply == 2))
            nWord = byReply == 4 ? 0 : 1;
        const WORD wExpected = awWords[nWord];
        ShowStatusWithNumbers(pszPrefix, wExpected, Tr(kReadBackText), wRead, 1, "", 0, 0);
        if (!bTwoWords) {
            ShowBox(m_strLastStatus, kBoxOk);
            // The programmer waits for a decision after every report: tell it to stop, so that the
            // closing step's 0x01 is taken as a reset and answered rather than as this decision.
            SendByte(kDecisionStop);
            m_strLastStatus.clear();
            SetProgressPos(0);
            return FALSE;
        }
        if (ShowBox(m_strLastStatus, kBoxOkCancel) != kAnswerOk) {
            SendByte(kDecisionStop);
            m_strLastStatus.clear();
            SetProgressPos(0);
            return FALSE;
        }
        // Passed over with OK: the final text of the load must not claim a clean result. A word
        // that did not program counts against both levels.
        m_nVerifyMismatch |= nMode == 2 ? 1 : nMode == 0 ? 2 : 3;
        RecordOutcome(EOutcome::kDoneWithExceptions);
        SendByte(kDecisionGoOn);
        if (ReceiveByte(&byReply) != EReceive::kReceived)
            return FALSE;
    }
}
