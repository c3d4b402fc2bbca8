#include "app/ZelkorDlg.h"

// Placeholder until the settings file lands.
int CZelkorDlg::SettingsValue(std::string, std::string&, int) { return 0; }
void CZelkorDlg::SaveSettings() {}
