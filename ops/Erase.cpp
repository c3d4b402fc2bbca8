#include "app/ZelkorDlg.h"
#include "ops/EraseOptionsDlg.h"

namespace {

// Set-up exchange with the chip seated and at +5V, then 0x08 with its chip command code (none
// when nCode is -1), then one reply byte whose value does not matter. FALSE: the exchange has
// failed and its own messages have been shown.
BOOL EraseExchange(CZelkorDlg& dlg, int nCode) {
    if (!dlg.SetupChip(1, 1, dlg.m_chip.byBusParam)) {
        dlg.RecordOutcome(EOutcome::kFailed);
        return FALSE;
    }
    dlg.SendByte(kCmdChip);
    if (nCode >= 0)
        dlg.SendByte(static_cast<BYTE>(nCode));
    BYTE byReply;
    if (dlg.ReceiveByte(&byReply) == CZelkorDlg::EReceive::kReceived)
        return TRUE;
    dlg.RecordOutcome(EOutcome::kFailed);
    return FALSE;
}

constexpr int kNoCode = -1;

} // namespace

void CZelkorDlg::OnErsPM() {
    if (!CheckReady(EOperation::kErasePM))
        return;
    if (!Confirm(Tr("При выполнении этой операции содержимое памяти программ будет стерто!"))) {
        RecordOutcome(EOutcome::kCancelled);
        return;
    }
    const EEraseSet nEraseSet = m_chip.Traits().nEraseSet;
    if (nEraseSet == EEraseSet::kRowCodes) {
        if (!EraseExchange(*this, m_chip.cmdErasePM))
            return;
    } else if (nEraseSet == EEraseSet::kPic18Bulk) {
        AskEraseOptions();
        // PIC18F bulk-erase codes: the boot block, then the panels 1 to 8.
        const struct {
            int* pbFlag;
            BYTE byCode;
        } areas[] = {
            {&m_bEraseBoot, kErasePic18Boot},         {&m_bErasePanel1, kErasePic18Panel1},
            {&m_bErasePanel2, kErasePic18Panel1 + 1}, {&m_bErasePanel3, kErasePic18Panel1 + 2},
            {&m_bErasePanel4, kErasePic18Panel1 + 3}, {&m_bErasePanel5, kErasePic18Panel1 + 4},
            {&m_bErasePanel6, kErasePic18Panel1 + 5}, {&m_bErasePanel7, kErasePic18Panel1 + 6},
            {&m_bErasePanel8, kErasePic18Panel1 + 7},
        };
        int bAnyArea = 0;
        for (const auto& area : areas)
            bAnyArea |= *area.pbFlag;
        // No area chosen (or the dialog closed without OK): nothing to erase, nothing to report.
        if (!bAnyArea) {
            RecordOutcome(EOutcome::kCancelled);
            return;
        }
        for (const auto& area : areas)
            if (*area.pbFlag && !EraseExchange(*this, area.byCode))
                return;
    } else {
        // The window has no such button for these chips: nothing is sent.
        RecordOutcome(EOutcome::kRefused);
    }
    ShowBox(Tr("Операция стирания ПП завершена."), kBoxOk);
    RecordOutcome(EOutcome::kDone);
}

void CZelkorDlg::OnErsDM() {
    if (!CheckReady(EOperation::kEraseDM))
        return;
    if (!Confirm(Tr("При выполнении этой операции содержимое памяти данных будет стерто!"))) {
        RecordOutcome(EOutcome::kCancelled);
        return;
    }
    // Families without erase commands of their own (the Microwire erase-all among them) take 0x08
    // alone.
    const EEraseSet nEraseSet = m_chip.Traits().nEraseSet;
    const int nCode = nEraseSet == EEraseSet::kRowCodes    ? m_chip.cmdEraseDM
                      : nEraseSet == EEraseSet::kPic18Bulk ? kErasePic18Data
                                                           : kNoCode;
    if (!EraseExchange(*this, nCode))
        return;
    ShowBox(Tr("Операция стирания ПД завершена."), kBoxOk);
    RecordOutcome(EOutcome::kDone);
}

void CZelkorDlg::OnErsCFG() {
    if (!CheckReady(EOperation::kEraseCFG))
        return;
    if (!Confirm(Tr("При выполнении этой операции содержимое памяти программ, ID и CFG будет стерто!"))) {
        RecordOutcome(EOutcome::kCancelled);
        return;
    }
    int nCode = kNoCode;
    const EEraseSet nEraseSet = m_chip.Traits().nEraseSet;
    if (nEraseSet == EEraseSet::kRowCodes || m_chip.bChipEraseOk)
        nCode = m_chip.cmdEraseChip;
    else if (nEraseSet == EEraseSet::kPic18Bulk)
        nCode = kErasePic18Chip;
    if (!EraseExchange(*this, nCode))
        return;
    ShowBox(Tr("Операция стирания памяти МК завершена."), kBoxOk);
    RecordOutcome(EOutcome::kDone);
}

void CZelkorDlg::AskEraseOptions() {
    // A fresh dialog each time: every opening starts with all boxes clear.
    CEraseOptionsDlg dlg;
    if (!m_pHost->RunEraseOptions(dlg))
        dlg = CEraseOptionsDlg(); // closed without OK: the boxes never reach the members
    m_bEraseBoot = dlg.m_bEraseBoot;
    m_bErasePanel1 = dlg.m_bErasePanel1;
    m_bErasePanel2 = dlg.m_bErasePanel2;
    m_bErasePanel3 = dlg.m_bErasePanel3;
    m_bErasePanel4 = dlg.m_bErasePanel4;
    m_bErasePanel5 = dlg.m_bErasePanel5;
    m_bErasePanel6 = dlg.m_bErasePanel6;
    m_bErasePanel7 = dlg.m_bErasePanel7;
    m_bErasePanel8 = dlg.m_bErasePanel8;
}
