#include "app/ZelkorDlg.h"

// Placeholder until erase lands.
void CZelkorDlg::OnErsPM() {}
void CZelkorDlg::OnErsDM() {}
void CZelkorDlg::OnErsCFG() {}
void CZelkorDlg::AskEraseOptions() {}
