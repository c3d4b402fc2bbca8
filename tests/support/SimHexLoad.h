// Puts the words of a HEX file into the simulated chip as the host's reader sees them (records
// widened to whole words), so that a verification of the same file matches.
#pragma once

#include "support/SimHarness.h"

#include <string>

inline bool LoadChipFromHex(CSimHarness& h, const std::string& strPath) {
    CZelkorDlg& dlg = h.m_dlg;
    h.m_host.m_texts[IDC_HEX_EDIT] = strPath;
    if (!dlg.CheckHexFile())
        return false;
    for (;;) {
        WORD w;
        if (!dlg.ReadHexWord(&w)) {
            dlg.ReleaseHexText();
            return false;
        }
        if (dlg.m_hex.Eof())
            break;
        h.m_sim.SetCellAt(
            (static_cast<uint32_t>(dlg.m_hex.Upper()) << 16) | static_cast<WORD>(dlg.m_hex.Addr() - 2), w);
    }
    dlg.ReleaseHexText();
    dlg.m_hex.SetUpper(0);
    return true;
}
