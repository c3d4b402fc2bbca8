#include "app/ZelkorDlg.h"

// Placeholder until verification lands.
void CZelkorDlg::OnVerify() {}
BOOL CZelkorDlg::VerifyHex(int, BOOL) { return FALSE; }
BOOL CZelkorDlg::SendHexWords(BOOL) { return FALSE; }
