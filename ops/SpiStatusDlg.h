// Logic side of the SPI STATUS dialog 170: the three bits to set in the status register.
#pragma once

class CSpiStatusDlg {
public:
    int m_bWpen = 0;
    int m_bBp1 = 0;
    int m_bBp0 = 0;
};
