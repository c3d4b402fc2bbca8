#include "app/ZelkorDlg.h"

// Placeholder until the error table lands.
void CZelkorDlg::ReportProgrammerError(int) {}
