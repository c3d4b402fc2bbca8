// Asks which protection bits of an SPI EEPROM's STATUS register to set after programming.
#include "app/ZelkorDlg.h"

#include "ops/SpiStatusDlg.h"

void CZelkorDlg::AskSpiStatus() {
    CSpiStatusDlg dlg;
    // A dialog closed without "Загрузить" keeps the clear boxes it was created with.
    if (!m_pHost->RunSpiStatus(dlg))
        dlg = CSpiStatusDlg();
    m_bBp1 = dlg.m_bBp1;
    m_bWpen = dlg.m_bWpen;
    m_bBp0 = dlg.m_bBp0;
}
