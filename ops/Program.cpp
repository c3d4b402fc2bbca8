#include "app/ZelkorDlg.h"

// Placeholder until programming lands.
void CZelkorDlg::OnLoad() {}
BOOL CZelkorDlg::ProgramHex(BOOL) { return FALSE; }
BOOL CZelkorDlg::FinishConfig() { return FALSE; }
