// The word reader's step, inline: the operations walk a file word by word, so this runs once per
// word. Starting a record, with its messages, is CZelkorDlg::StartHexWords (app/hex/HexReader.cpp).
// Included at the end of app/ZelkorDlg.h.
#pragma once

inline BOOL CZelkorDlg::ReadHexWord(WORD* pwOut) {
    m_bHexEof = 0;
    if (m_nHexBytesLeft == 0 && (!StartHexWords() || m_bHexEof))
        return m_bHexEof ? TRUE : FALSE;

    // An operation may have set m_nHexBytesLeft beyond the record: what lies before the
    // record reads as filler, never as other text.
    const int nOffset = m_hexRecord.WordsCount() - m_nHexBytesLeft;
    *pwOut = m_hexRecord.WordAt(nOffset);
    m_nHexBytesLeft = m_nHexBytesLeft >= 2 ? static_cast<WORD>(m_nHexBytesLeft - 2) : 0;
    m_nHexAddr = static_cast<WORD>(m_nHexAddr + 2);
    if (m_nHexBytesLeft == 0) {
        m_nHexPos = m_hexRecord.NextPos();
        m_hexRecord.FinishWords();
    } else {
        m_nHexPos = m_hexRecord.PosAfterWordBytes(nOffset + 2);
    }
    return TRUE;
}
