// Logic side of the erase-options dialog 179: the boot-block flag and the eight panel flags.
// The window that shows it is the host's.
#pragma once

class CEraseOptionsDlg {
public:
    int m_bEraseBoot = 0;
    int m_bErasePanel1 = 0;
    int m_bErasePanel2 = 0;
    int m_bErasePanel3 = 0;
    int m_bErasePanel4 = 0;
    int m_bErasePanel5 = 0;
    int m_bErasePanel6 = 0;
    int m_bErasePanel7 = 0;
    int m_bErasePanel8 = 0;
};
