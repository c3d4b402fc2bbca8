#include "app/ZelkorDlg.h"

// The set-up exchange for the chosen chip and the closing step, nothing between: whether the
// programmer answers.
void CZelkorDlg::OnPing() {
    if (!CheckReady())
        return;
    if (!SetupChip(1, 1, m_chip.byBusParam)) {
        RecordOutcome(EOutcome::kFailed);
        return;
    }
    EndOperation();
    ShowStatus(Tr("Программатор отвечает."));
    RecordOutcome(EOutcome::kDone);
}
