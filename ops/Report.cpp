#include "app/ZelkorDlg.h"

// Placeholder until the report lands.
BOOL CZelkorDlg::CreateReadReport() { return FALSE; }
BOOL CZelkorDlg::PutReportByte(BYTE, DWORD) { return FALSE; }
void CZelkorDlg::ByteToHex(BYTE by, char& chHigh, char& chLow) {
    static const char kDigits[] = "0123456789ABCDEF";
    chHigh = kDigits[by >> 4];
    chLow = kDigits[by & 15];
}
