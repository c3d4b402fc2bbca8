#include "app/ZelkorDlg.h"

// Placeholder until the blank check lands.
void CZelkorDlg::OnBlankCheck() {}
int CZelkorDlg::BlankCheck() { return 0; }
