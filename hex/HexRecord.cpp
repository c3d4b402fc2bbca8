#include "hex/HexRecord.h"

#include <algorithm>
#include <climits>
#include <cstdio>

int CHexText::HexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 16;
}

char CHexText::CharAt(int nPos) const {
    if (m_pText == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= m_nSize)
        return 0;
    return m_pText[nPos];
}

int CHexText::FieldAt(int nPos, int nDigits) const {
    int nValue = 0;
    for (int i = 0; i < nDigits; ++i)
        nValue = nValue * 16 + HexDigit(nPos <= INT_MAX - i ? CharAt(nPos + i) : '\0');
    return nValue;
}

int CHexText::LineEndLength(int nPos) const {
    if (CharAt(nPos) == '\n')
        return 1;
    if (CharAt(nPos) == '\r' && nPos < INT_MAX && CharAt(nPos + 1) == '\n')
        return 2;
    return 0;
}

int CHexText::LineNumber(int nPos) const {
    if (m_pText == nullptr || nPos <= 0)
        return 1;
    const size_t nEnd = std::min(static_cast<size_t>(nPos), m_nSize);
    return 1 + static_cast<int>(std::count(m_pText, m_pText + nEnd, '\n'));
}

CHexFileRecord::CHexFileRecord(const CHexText& text, int nPos) : m_text(text), m_nPos(nPos) {
    if (nPos < 0 || static_cast<size_t>(nPos) >= text.Size())
        return;
    // A non-digit in a field counts 16, so a broken count shows up as a wrong line end.
    m_nCount = text.FieldAt(nPos + 1, 2);
    m_wAddrField = static_cast<WORD>(text.FieldAt(nPos + 3, 4));
    m_nType = text.FieldAt(nPos + 7, 2);
    m_wAddr = m_wAddrField;
}

DWORD CHexFileRecord::BaseValue() const {
    const DWORD nHigh = ByteAt(0), nLow = ByteAt(1);
    return m_nType == 2 ? (nHigh << 8 | nLow) << 4 : nLow << 16;
}

BYTE CHexFileRecord::ByteAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount)
        return 0xFF;
    return static_cast<BYTE>(m_text.FieldAt(DataPos(nIndex), 2));
}

int CHexFileRecord::NextPos() const {
    if (m_nPos < 0 || static_cast<size_t>(m_nPos) >= m_text.Size())
        return static_cast<int>(m_text.Size()); // no record here: the end of the text
    const int nEnd = ChecksumEnd();
    return nEnd + m_text.LineEndLength(nEnd);
}

void CHexFileRecord::StartWords(WORD wAddr, int nLentPos, DWORD nBase, BYTE byUpper) {
    m_wAddr = wAddr;
    // A lent byte stays lent while this record is read again (an operation that looked one word
    // ahead goes back to its ':'); any other record ends that.
    m_nSkip = m_nPos == nLentPos ? 1 : 0;
    m_nLentPos = m_nSkip ? nLentPos : -1;
    const int nFirst = m_wAddr + m_nSkip;
    const int nBytes = m_nCount - m_nSkip;
    m_nWordsLead = nFirst & 1;
    m_nWordsCount = nBytes > 0 ? (m_nWordsLead + nBytes + 1) & ~1 : 0;
    m_nBorrowPos = -1;
    if (nBytes > 0 && ((m_nWordsLead + nBytes) & 1) != 0) {
        // The last word is half full: its other half is the first byte of the next record when
        // that one goes on at the very next address, with the same type.
        const CHexFileRecord next = Next();
        // Under a base that moves the 16-bit address, the next record must stay in this segment.
        const DWORD nNextFull = nBase + next.AddrField();
        if (next.IsRecord() && next.Count() > 0 && next.Count() < 0x100 &&
            (nNextFull & 0xFFFF) == ((static_cast<DWORD>(nFirst) + nBytes) & 0xFFFF) &&
            ((nBase & 0xFFFF) == 0 || ((nNextFull >> 16) & 0xFF) == byUpper) && next.Type() == m_nType)
            m_nBorrowPos = next.Pos();
    }
}

void CHexFileRecord::FinishWords() {
    if (m_nBorrowPos >= 0)
        m_nLentPos = m_nBorrowPos;
}

WORD CHexFileRecord::WordsAddr() const {
    return static_cast<WORD>(m_wAddr + m_nSkip - m_nWordsLead);
}

BYTE CHexFileRecord::WordByte(int nIndex) const {
    if (nIndex < m_nWordsLead)
        return 0xFF;
    const int nRecordIndex = nIndex - m_nWordsLead + m_nSkip;
    if (nRecordIndex < m_nCount)
        return ByteAt(nRecordIndex);
    if (nRecordIndex == m_nCount && m_nBorrowPos >= 0)
        return CHexFileRecord(m_text, m_nBorrowPos).ByteAt(0);
    return 0xFF;
}

int CHexFileRecord::PosAfterWordBytes(int nBytes) const {
    return DataPos(std::clamp(nBytes - m_nWordsLead + m_nSkip, 0, m_nCount));
}

std::string FormatHexRecord(BYTE byType, uint32_t nAddr, const std::vector<BYTE>& data) {
    char sz[16];
    BYTE bySum = static_cast<BYTE>(data.size() + (nAddr >> 8) + nAddr + byType);
    std::snprintf(sz, sizeof sz, ":%02X%04X%02X", static_cast<unsigned>(data.size()), nAddr & 0xFFFF, byType);
    std::string strLine = sz;
    for (BYTE by : data) {
        std::snprintf(sz, sizeof sz, "%02X", by);
        strLine += sz;
        bySum = static_cast<BYTE>(bySum + by);
    }
    std::snprintf(sz, sizeof sz, "%02X\r\n", static_cast<BYTE>(0x100 - bySum));
    return strLine + sz;
}

std::string FormatHexImage(const std::map<uint32_t, BYTE>& bytes,
                           const std::function<bool(uint32_t, const std::vector<BYTE>&)>& fnKeep) {
    std::string strOut;
    uint32_t nUpper = 0;
    auto it = bytes.begin();
    while (it != bytes.end()) {
        const uint32_t nStart = it->first;
        std::vector<BYTE> data;
        uint32_t nNext = nStart;
        while (it != bytes.end() && it->first == nNext && data.size() < 16 &&
               (nNext == nStart || nNext % 16)) {
            data.push_back(it->second);
            ++nNext;
            ++it;
        }
        if (fnKeep && !fnKeep(nStart, data))
            continue;
        if ((nStart >> 16) != nUpper) {
            nUpper = nStart >> 16;
            strOut += FormatHexRecord(4, 0, {static_cast<BYTE>(nUpper >> 8), static_cast<BYTE>(nUpper)});
        }
        strOut += FormatHexRecord(0, nStart, data);
    }
    return strOut + FormatHexRecord(1, 0, {});
}

bool ParseHexImage(const std::string& strText, std::map<uint32_t, BYTE>& bytes) {
    const CHexText text(strText.data(), strText.size());
    const int nSize = static_cast<int>(text.Size());
    uint32_t nUpper = 0;
    int nPos = 0;
    while (nPos < nSize) {
        if (const int nBlank = text.LineEndLength(nPos)) {
            nPos += nBlank;
            continue;
        }
        const CHexFileRecord record(text, nPos);
        if (!record.IsRecord())
            return false;
        const int nEnd = record.ChecksumEnd();
        for (int i = nPos + 1; i < nEnd; ++i)
            if (CHexText::HexDigit(text.CharAt(i)) > 15)
                return false; // not a hex digit, or the text ends inside the record
        unsigned nSum = 0;
        for (int i = nPos + 1; i < nEnd; i += 2)
            nSum += static_cast<unsigned>(text.FieldAt(i, 2));
        // The last line may end with the text.
        const int nLineEnd = text.LineEndLength(nEnd);
        if ((nSum & 0xFF) != 0 ||
            (nLineEnd == 0 && nEnd != nSize && !(nEnd + 1 == nSize && text.CharAt(nEnd) == '\r')))
            return false;
        switch (record.Type()) {
        case 0x00:
            for (int i = 0; i < record.Count(); ++i)
                bytes[(nUpper << 16) + record.AddrField() + static_cast<uint32_t>(i)] = record.ByteAt(i);
            break;
        case 0x01:
            return true;
        case 0x04:
            if (record.Count() != 2)
                return false;
            nUpper = static_cast<uint32_t>(record.ByteAt(0) << 8 | record.ByteAt(1));
            break;
        default:
            return false;
        }
        nPos = nEnd + (nLineEnd ? nLineEnd : 1);
    }
    return false; // no end-of-file record
}
