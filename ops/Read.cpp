#include "app/ZelkorDlg.h"

// Placeholder until the read lands.
void CZelkorDlg::OnRead() {}
BOOL CZelkorDlg::ReadChip() { return FALSE; }
