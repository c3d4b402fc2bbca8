#include "app/ZelkorDlg.h"

// Placeholder until the catalogue lands.
void CZelkorDlg::SelectChip() {}
void CZelkorDlg::OnChipSelChange() {}
void CZelkorDlg::OnChipEditChange() {}
void CZelkorDlg::OnChipCloseUp() {}
void CZelkorDlg::OnAjstList() {}
