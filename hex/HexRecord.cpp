#include "hex/HexRecord.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101u;

// Eight characters at once, as the bytes of a 64-bit word in text order: whether all are hex
// digits and, if so, the sum of the four bytes they spell added to nSum. Every byte's test is a
// pair of additions whose carry lands in its own top bit: no branch per character, and no carry
// into the next byte, as no addend takes a byte past 0xFF.
bool ScanEightDigits(const unsigned char* p, unsigned& nSum) {
    uint64_t x = 0;
    std::memcpy(&x, p, sizeof x);
    const uint64_t nTop = kEachByte * 0x80;
    const uint64_t nLow7 = x & kEachByte * 0x7F;
    const uint64_t nDigit = (nLow7 + kEachByte * 0x50) & ~(nLow7 + kEachByte * 0x46); // 0x30..0x39
    const uint64_t nFolded = nLow7 | kEachByte * 0x20;                                // 'A'-'F' as 'a'-'f'
    const uint64_t nLetter = (nFolded + kEachByte * 0x1F) & ~(nFolded + kEachByte * 0x19); // 0x61..0x66
    if (((nDigit | nLetter) & ~x & nTop) != nTop)
        return false;
    const uint64_t nNibbles = (x & kEachByte * 0x0F) + ((nLetter & nTop) >> 7) * 9;
    // Byte 2k becomes digit 2k (high) and digit 2k + 1 (low); the four of them are summed.
    const uint64_t nBytes = ((nNibbles << 4) | (nNibbles >> 8)) & 0x00FF00FF00FF00FFu;
    nSum += static_cast<unsigned>((nBytes * 0x0001000100010001u) >> 48);
    return true;
}

} // namespace

int CHexText::FieldAt(int nPos, int nDigits) const {
    int nValue = 0;
    if (Holds(nPos, nDigits)) {
        const auto* p = reinterpret_cast<const unsigned char*>(m_pText) + nPos;
        for (int i = 0; i < nDigits; ++i)
            nValue = nValue * 16 + kDigitValues[p[i]];
        return nValue;
    }
    for (int i = 0; i < nDigits; ++i)
        nValue = nValue * 16 + HexDigit(nPos <= INT_MAX - i ? CharAt(nPos + i) : '\0');
    return nValue;
}

int CHexText::LineNumber(int nPos) const {
    if (m_pText == nullptr || nPos <= 0)
        return 1;
    const size_t nEnd = std::min(static_cast<size_t>(nPos), m_nSize);
    return 1 + static_cast<int>(std::count(m_pText, m_pText + nEnd, '\n'));
}

CHexFileRecord::CHexFileRecord(const CHexText& text, int nPos) {
    Reset(text, nPos);
}

void CHexFileRecord::Reset(const CHexText& text, int nPos) {
    *this = CHexFileRecord();
    m_text = text;
    m_nPos = nPos;
    if (nPos < 0 || static_cast<size_t>(nPos) >= text.Size())
        return;
    // A non-digit in a field counts 16, so a broken count shows up as a wrong line end.
    if (text.Holds(nPos, kHeadLength)) {
        const auto* p = reinterpret_cast<const unsigned char*>(text.Data()) + nPos + 1;
        // The text is walked from start to end, far beyond what the caches hold: ask for what
        // comes a few records ahead while this one is decoded.
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + 512));
        auto Digit = [p](int i) { return static_cast<int>(CHexText::kDigitValues[p[i]]); };
        m_nCount = Digit(0) * 16 + Digit(1);
        m_wAddrField = static_cast<WORD>(((Digit(2) * 16 + Digit(3)) * 16 + Digit(4)) * 16 + Digit(5));
        m_nType = Digit(6) * 16 + Digit(7);
    } else {
        m_nCount = text.FieldAt(nPos + 1, 2);
        m_wAddrField = static_cast<WORD>(text.FieldAt(nPos + 3, 4));
        m_nType = text.FieldAt(nPos + 7, 2);
    }
    m_wAddr = m_wAddrField;
    // The one bounds check for the data: a record that lies wholly inside the text is decoded
    // straight from it.
    if (text.Holds(nPos, ChecksumEnd() - nPos))
        m_pDigits = reinterpret_cast<const unsigned char*>(text.Data()) + DataPos(0);
}

bool CHexFileRecord::ScanDigits(BYTE& bySum) const {
    unsigned nSum = 0;
    if (m_pDigits) {
        // One pass: each pair of characters is checked and added as it is decoded.
        const unsigned char* p = m_pDigits - (kHeadLength - 1);
        const int nLength = ChecksumEnd() - m_nPos - 1;
        int i = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; i + 8 <= nLength; i += 8)
                if (!ScanEightDigits(p + i, nSum))
                    return false;
        }
        unsigned nBad = 0;
        for (; i < nLength; i += 2) {
            const unsigned nHigh = CHexText::kDigitValues[p[i]], nLow = CHexText::kDigitValues[p[i + 1]];
            nBad |= nHigh | nLow;
            nSum += nHigh * 16 + nLow;
        }
        bySum = static_cast<BYTE>(nSum);
        return (nBad & 16) == 0;
    }
    // Cut off by the end of the text: what lies past it reads as NUL, never a digit.
    for (int i = m_nPos + 1; i < ChecksumEnd(); ++i)
        if (CHexText::HexDigit(m_text.CharAt(i)) > 15)
            return false;
    for (int i = m_nPos + 1; i < ChecksumEnd(); i += 2)
        nSum += static_cast<unsigned>(m_text.FieldAt(i, 2));
    bySum = static_cast<BYTE>(nSum);
    return true;
}

DWORD CHexFileRecord::BaseValue() const {
    const DWORD nHigh = ByteAt(0), nLow = ByteAt(1);
    return m_nType == 2 ? (nHigh << 8 | nLow) << 4 : nLow << 16;
}

BYTE CHexFileRecord::ByteAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount)
        return 0xFF;
    if (m_pDigits)
        return static_cast<BYTE>(CHexText::kDigitValues[m_pDigits[2 * nIndex]] * 16 +
                                 CHexText::kDigitValues[m_pDigits[2 * nIndex + 1]]);
    return static_cast<BYTE>(m_text.FieldAt(DataPos(nIndex), 2));
}

int CHexFileRecord::NextPosOutside() const {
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

namespace {

// One record as a line at the end of strOut.
void AppendHexRecord(std::string& strOut, BYTE byType, uint32_t nAddr, const BYTE* pData, size_t nCount) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    BYTE bySum = static_cast<BYTE>(nCount + (nAddr >> 8) + nAddr + byType);
    const size_t nStart = strOut.size();
    strOut.resize(nStart + 13 + 2 * nCount);
    char* p = strOut.data() + nStart;
    auto Put = [&p](unsigned by) {
        *p++ = kDigits[(by >> 4) & 0xF];
        *p++ = kDigits[by & 0xF];
    };
    *p++ = ':';
    Put(static_cast<unsigned>(nCount));
    Put((nAddr >> 8) & 0xFF);
    Put(nAddr & 0xFF);
    Put(byType);
    for (size_t i = 0; i < nCount; ++i) {
        Put(pData[i]);
        bySum = static_cast<BYTE>(bySum + pData[i]);
    }
    Put(static_cast<BYTE>(0x100 - bySum));
    *p++ = '\r';
    *p = '\n';
}

} // namespace

std::string FormatHexRecord(BYTE byType, uint32_t nAddr, const std::vector<BYTE>& data) {
    std::string strLine;
    AppendHexRecord(strLine, byType, nAddr, data.data(), data.size());
    return strLine;
}

std::string FormatHexImage(const CHexBytes& bytes, const HexRecordFilter& fnKeep) {
    std::string strOut;
    uint32_t nUpper = 0;
    std::vector<BYTE> data;
    data.reserve(16);
    // A record is a run of bytes set within one 16-byte line.
    uint32_t nStart = 0;
    auto EndRecord = [&] {
        if (data.empty())
            return;
        if (!fnKeep || fnKeep(nStart, data)) {
            if ((nStart >> 16) != nUpper) {
                nUpper = nStart >> 16;
                const BYTE abyUpper[] = {static_cast<BYTE>(nUpper >> 8), static_cast<BYTE>(nUpper)};
                AppendHexRecord(strOut, 4, 0, abyUpper, 2);
            }
            AppendHexRecord(strOut, 0, nStart, data.data(), data.size());
        }
        data.clear();
    };
    bytes.ForEach([&](uint32_t nAddr, BYTE by) {
        if (!data.empty() && (nAddr != nStart + data.size() || nAddr % 16 == 0))
            EndRecord();
        if (data.empty())
            nStart = nAddr;
        data.push_back(by);
    });
    EndRecord();
    AppendHexRecord(strOut, 1, 0, nullptr, 0);
    return strOut;
}

std::string FormatHexImage(const std::map<uint32_t, BYTE>& bytes, const HexRecordFilter& fnKeep) {
    CHexBytes image;
    for (const auto& [nAddr, by] : bytes)
        image.Set(nAddr, by);
    return FormatHexImage(image, fnKeep);
}

namespace {

// The records of the text, each data byte handed to fnByte(nAddr, by) in file order.
bool WalkHexImage(std::string_view textIn, const HexAddressRanges* pKeep,
                  const std::function<void(uint32_t, BYTE)>& fnByte) {
    const CHexText text(textIn.data(), textIn.size());
    const int nSize = static_cast<int>(text.Size());
    uint32_t nBase = 0;
    int nPos = 0;
    CHexFileRecord record;
    while (nPos < nSize) {
        if (const int nBlank = text.LineEndLength(nPos)) {
            nPos += nBlank;
            continue;
        }
        record.Reset(text, nPos);
        if (!record.IsRecord())
            return false;
        const int nEnd = record.ChecksumEnd();
        // Digits checked and summed in one pass; a record cut off by the end of the text fails.
        BYTE bySum = 0;
        if (!record.ScanDigits(bySum))
            return false;
        // The last line may end with the text.
        const int nLineEnd = text.LineEndLength(nEnd);
        if (bySum != 0 ||
            (nLineEnd == 0 && nEnd != nSize && !(nEnd + 1 == nSize && text.CharAt(nEnd) == '\r')))
            return false;
        const int nCount = record.Count();
        switch (record.Type()) {
        case 0x00: {
            const uint32_t nFirst = nBase + record.AddrField();
            // Under a segment base that moves the 16-bit address the host refuses a record that
            // leaves its 64 KiB segment.
            if ((nBase & 0xFFFF) != 0 && nCount > 0 &&
                (record.AddrField() + nCount > 0x10000 || (nFirst >> 16) != ((nFirst + nCount - 1) >> 16)))
                return false;
            auto Kept = [pKeep](uint32_t nFrom, uint32_t nTo) { // whether a byte of [nFrom, nTo] is kept
                return !pKeep || std::any_of(pKeep->begin(), pKeep->end(), [&](const auto& range) {
                    return nFrom < range.second && nTo >= range.first;
                });
            };
            const uint32_t nLastByte = nFirst + static_cast<uint32_t>(nCount - 1); // wraps past 0xFFFFFFFF
            if (nCount == 0 || (nLastByte >= nFirst && !Kept(nFirst, nLastByte)))
                break;
            for (int i = 0; i < nCount; ++i) {
                const uint32_t nAddr = nFirst + static_cast<uint32_t>(i);
                if (Kept(nAddr, nAddr))
                    fnByte(nAddr, record.ByteAt(i));
            }
            break;
        }
        case 0x01:
            return true;
        case 0x02:
            if (nCount != 2)
                return false;
            nBase = static_cast<uint32_t>(record.ByteAt(0) << 8 | record.ByteAt(1)) << 4;
            break;
        case 0x03:
        case 0x05:
            break; // start addresses: nothing to keep
        case 0x04:
            if (nCount != 2)
                return false;
            nBase = static_cast<uint32_t>(record.ByteAt(0) << 8 | record.ByteAt(1)) << 16;
            break;
        default:
            return false;
        }
        nPos = nEnd + (nLineEnd ? nLineEnd : 1);
    }
    return false; // no end-of-file record
}

} // namespace

bool ParseHexImage(std::string_view text, std::map<uint32_t, BYTE>& bytes, const HexAddressRanges* pKeep) {
    return WalkHexImage(text, pKeep, [&bytes](uint32_t nAddr, BYTE by) { bytes[nAddr] = by; });
}

bool ParseHexImage(std::string_view text, CHexBytes& bytes) {
    return WalkHexImage(text, nullptr, [&bytes](uint32_t nAddr, BYTE by) { bytes.Set(nAddr, by); });
}
