#include "app/ZelkorDlg.h"

// Placeholder until the HEX reader lands.
BOOL CZelkorDlg::CheckHexFile() { return FALSE; }
BOOL CZelkorDlg::ReadHexWord(WORD*) { return FALSE; }
int CZelkorDlg::HexDigit(char) { return 16; }
void CZelkorDlg::ReleaseHexText() {}
