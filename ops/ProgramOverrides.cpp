// The set-parameter commands before a program command: the chip's command codes that differ from
// the programmer's defaults. The programming pass, its mode changes and the configuration words
// all send them, so they live apart from each of those.
#include "app/ZelkorDlg.h"

BOOL CZelkorDlg::SendProgOverrides() {
    if (m_chip.cmdBeginProg != kDefaultBeginProg && !SetParam(kSlotBeginProg, m_chip.cmdBeginProg))
        return FALSE;
    if (m_chip.cmdEndProg != kDefaultEndProg && !SetParam(kSlotEndProg, m_chip.cmdEndProg))
        return FALSE;
    if (m_chip.cmdProgAux != kDefaultProgAux && !SetParam(kSlotProgAux, m_chip.cmdProgAux))
        return FALSE;
    return TRUE;
}
