#include "app/ZelkorDlg.h"

// Placeholder until HEX choice lands.
void CZelkorDlg::OnChooseHex() {}
void CZelkorDlg::OnOpenHex() {}
