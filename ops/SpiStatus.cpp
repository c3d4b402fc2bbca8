#include "app/ZelkorDlg.h"

// Placeholder until the STATUS dialog logic lands.
void CZelkorDlg::AskSpiStatus() {}
