#include "app/ZelkorDlg.h"

// Placeholder until configuration-word programming lands.
BOOL CZelkorDlg::ProgramCfgWords(int) { return FALSE; }
