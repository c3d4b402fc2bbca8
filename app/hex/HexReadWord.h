// The word reader's step, inline: the operations walk a file word by word, so this runs once per
// word. The messages of a read that cannot go on are CZelkorDlg::ReportHexReadFailure
// (app/hex/HexReader.cpp). Included at the end of app/ZelkorDlg.h.
#pragma once

inline BOOL CZelkorDlg::ReadHexWord(WORD* pwOut) {
    const CHexCursor::EStep step = m_hex.Read(*pwOut);
    return step <= CHexCursor::EStep::kEof ? TRUE : ReportHexReadFailure(step);
}
