// Logic side of the erase-options dialog 179: the boot-block flag and the eight panel flags.
// The window that shows it is the host's; a new object has every box clear.
#pragma once

#include "app/Translate.h"

class CEraseOptionsDlg {
public:
    static constexpr const char* kTitle = TR_NOOP("Опции стирания ПП");
    static constexpr int kFlagCount = 9;
    // Check boxes in control order: id and text.
    static constexpr int kCheckIds[kFlagCount] = {1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032, 1033};
    static constexpr const char* kCheckTexts[kFlagCount] = {
        "Bootblock", "Panel 1", "Panel 2", "Panel 3", "Panel 4", "Panel 5", "Panel 6", "Panel 7", "Panel 8"};

    // The flag of check box nIndex (0 the boot block, 1 to 8 the panels).
    int& Flag(int nIndex) {
        int* const flags[kFlagCount] = {&m_bEraseBoot,   &m_bErasePanel1, &m_bErasePanel2,
                                        &m_bErasePanel3, &m_bErasePanel4, &m_bErasePanel5,
                                        &m_bErasePanel6, &m_bErasePanel7, &m_bErasePanel8};
        return *flags[nIndex];
    }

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
