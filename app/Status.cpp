// Status area and progress bar. Operations run on the window's thread, so the host paints each new
// text at once instead of waiting for the message loop.
#include "app/ZelkorDlg.h"

#include <cstdio>

void CZelkorDlg::ShowStatus(std::string strText) {
    // The host's status area holds one text at a time: a new one replaces the old one.
    m_bStatusShown = 1;
    m_strRunStatus = strText;
    m_pHost->ShowStatusText(strText);
}

void CZelkorDlg::ShowStatusNumber(std::string strPrefix, int nNumber, std::string strSuffix) {
    // -1 means the prefix is the whole message: the suffix goes as well. Numbers are decimal with
    // all their digits (HEX files can have 10 000 lines and more).
    std::string strText = strPrefix;
    if (nNumber != -1)
        strText += std::to_string(nNumber) + strSuffix;
    ShowStatus(strText);
    m_strLastStatus = strText;
}

void CZelkorDlg::ShowStatusWithNumbers(std::string strText1, int nNumber1, std::string strText2, int nNumber2,
                                       int bFlag2, std::string strText3, int nNumber3, int bFlag3) {
    std::string strText = strText1 + FormatHex(nNumber1) + strText2;
    if (bFlag2 == 1)
        strText += FormatHex(nNumber2 & 0xFFFF);
    strText += strText3;
    if (bFlag3 == 1)
        strText += FormatHex(nNumber3);
    ShowStatus(strText);
    m_strLastStatus = strText;
}

std::string CZelkorDlg::FormatHex(int nNumber) {
    // Negative numbers show as their 32-bit two's complement.
    char sz[16];
    std::snprintf(sz, sizeof sz, "%X", static_cast<unsigned>(nNumber));
    return sz;
}

void CZelkorDlg::SetProgressRange(DWORD dwMax) {
    // The bar's range is 16-bit; callers scale their positions to a halved range themselves.
    while (dwMax > 0xFFFF)
        dwMax >>= 1;
    m_pHost->SetProgressRange(0, static_cast<int>(dwMax));
}

void CZelkorDlg::SetProgressPos(int nPos) {
    m_pHost->SetProgressPos(nPos & 0xFFFF);
}
