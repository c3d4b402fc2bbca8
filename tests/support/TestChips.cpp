#include "support/TestChips.h"

#include "app/ZelkorDlg.h"

void UseChip(CZelkorDlg& dlg, int nIndex) {
    // The chip index and SelectChip, as the pre-check of every operation fills the profile: a
    // catalogue row or a profile fill that is wrong shows in the test that uses the chip.
    dlg.m_nChipIndex = static_cast<WORD>(nIndex);
    dlg.SelectChip();
}
