// An Intel HEX text and its records as plain values, without the engine: the HEX reader, the
// simulator's state file and the tests read records through these.
#pragma once

#include "platform/Types.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A read-only view of a HEX text. Every read is bounds-checked: a position outside the text reads
// as NUL, so a truncated text fails a syntax check instead of running off the end. Readers of a
// whole record test its extent once (Holds) and then decode its characters directly.
class CHexText {
public:
    // Value of each character as a hex digit, 16 for every other character: one load per digit,
    // no branches, so a record decodes at the speed of the memory it lies in.
    static constexpr std::array<BYTE, 256> kDigitValues = [] {
        std::array<BYTE, 256> values{};
        for (int i = 0; i < 256; ++i)
            values[static_cast<size_t>(i)] = i >= '0' && i <= '9'   ? static_cast<BYTE>(i - '0')
                                             : i >= 'A' && i <= 'F' ? static_cast<BYTE>(i - 'A' + 10)
                                             : i >= 'a' && i <= 'f' ? static_cast<BYTE>(i - 'a' + 10)
                                                                    : BYTE{16};
        return values;
    }();

    // Longest text that is read: offsets stay far from the int limit whatever a record's fields say.
    static constexpr size_t kMaxSize = 0x7FFF0000u;

    CHexText() = default;
    CHexText(const char* pText, size_t nSize)
        : m_pText(pText), m_nSize(pText ? (nSize < kMaxSize ? nSize : kMaxSize) : 0) {}

    const char* Data() const { return m_pText; }
    size_t Size() const { return m_nSize; }

    static int HexDigit(char ch) { return kDigitValues[static_cast<unsigned char>(ch)]; } // 0..15, or 16
    // Whether the nLength characters from nPos all lie inside the text.
    bool Holds(int nPos, int nLength) const {
        return nPos >= 0 && nLength >= 0 &&
               static_cast<size_t>(nPos) + static_cast<size_t>(nLength) <= m_nSize;
    }
    char CharAt(int nPos) const {
        return m_pText != nullptr && nPos >= 0 && static_cast<size_t>(nPos) < m_nSize ? m_pText[nPos] : '\0';
    }
    // Value of nDigits characters from nPos, each through HexDigit (a non-digit counts 16).
    int FieldAt(int nPos, int nDigits) const;
    // 2 for CR LF at nPos, 1 for LF, 0 for anything else.
    int LineEndLength(int nPos) const {
        const char ch = CharAt(nPos);
        if (ch == '\n')
            return 1;
        return ch == '\r' && nPos < INT_MAX && CharAt(nPos + 1) == '\n' ? 2 : 0;
    }
    // 1-based number of the text line that holds nPos.
    int LineNumber(int nPos) const;

private:
    const char* m_pText = nullptr;
    size_t m_nSize = 0;
};

// One record of a HEX text: its fields as they stand in the text, and how the word reader hands
// it out as whole 16-bit words at even addresses. A default record is no record at all.
//
// Words: a record of odd length or at an odd address is widened to whole words, the half it does
// not cover being the filler 0xFF. When the next record goes on at the very next (odd) address it
// completes the shared last word instead (the record "borrows" its first byte), and that record
// then starts one byte later (its first byte has been "lent").
class CHexFileRecord {
public:
    // Characters of a record before its data: ':', count, address, type.
    static constexpr int kHeadLength = 9;

    CHexFileRecord() = default;
    // The record whose ':' is expected at nPos; its fields are read as they stand (all 0 when nPos
    // lies outside the text).
    CHexFileRecord(const CHexText& text, int nPos);
    // The same in place of this record (no temporary to copy, once per record of a walk).
    void Reset(const CHexText& text, int nPos);

    int Pos() const { return m_nPos; }
    bool IsRecord() const { return m_text.CharAt(m_nPos) == ':'; }
    int Count() const { return m_nCount; } // count field (up to 0x110 when it holds non-digits)
    WORD AddrField() const { return m_wAddrField; }
    int Type() const { return m_nType; }
    // Intel HEX defines the types 00 to 05; the HEX check refuses any other.
    bool IsKnownType() const { return m_nType >= 0 && m_nType <= 5; }
    // Only type 00 carries memory data: 01 ends the file, 02 and 04 set address bases, 03 and 05
    // hold start addresses. The reader and the block index both go by this.
    bool IsData() const { return m_nType == 0; }
    // The base a type-02 (value x 16) or type-04 (bits 16-23) record sets.
    DWORD BaseValue() const;
    // Data byte nIndex, 0xFF outside the record.
    BYTE ByteAt(int nIndex) const;
    // Whether every character between ':' and the end of the checksum is a hex digit; if so,
    // bySum is the 8-bit sum of the bytes they spell (0 for a sound record).
    bool ScanDigits(BYTE& bySum) const;
    // Offset of the data digits of byte nIndex.
    int DataPos(int nIndex) const { return m_nPos + kHeadLength + 2 * nIndex; }
    // Offset just past the checksum digits, where the line end belongs.
    int ChecksumEnd() const { return DataPos(m_nCount) + 2; }
    // Offset of the record that follows (the end of the text when there is no record here).
    int NextPos() const {
        if (m_pDigits == nullptr)
            return NextPosOutside();
        const int nEnd = ChecksumEnd();
        return nEnd + m_text.LineEndLength(nEnd);
    }
    CHexFileRecord Next() const { return CHexFileRecord(m_text, NextPos()); }
    // The text has gone (unmapped): the record keeps its fields, its bytes read as from NULs.
    void ForgetText() {
        m_text = CHexText();
        m_pDigits = nullptr;
    }

    // Sets the record up for delivery as words at wAddr (its address with the base applied).
    // nLentPos is the ':' of the record whose first byte has gone out already (-1: none); nBase
    // and byUpper are the reader's base and upper address byte, which the next record must share
    // to complete the last word.
    void StartWords(WORD wAddr, int nLentPos, DWORD nBase, BYTE byUpper);
    // After the last word: the next record's first byte has gone out with it, if it was borrowed.
    void FinishWords();
    WORD Addr() const { return m_wAddr; }            // address, base applied (16 bits)
    WORD WordsAddr() const;                          // address of the first word
    int WordsCount() const { return m_nWordsCount; } // bytes as words: filler and shared bytes included
    int Skip() const { return m_nSkip; }             // 1: the first byte has gone out already
    int LentPos() const { return m_nLentPos; }
    int BorrowPos() const { return m_nBorrowPos; }
    // Byte nIndex of the record as words (filler 0xFF, the borrowed byte included).
    BYTE WordByte(int nIndex) const;
    // The word at byte nIndex of the record as words: WordByte(nIndex), WordByte(nIndex + 1) high.
    WORD WordAt(int nIndex) const {
        const int nRecordIndex = nIndex - m_nWordsLead + m_nSkip;
        if (m_pDigits && nIndex >= m_nWordsLead && nRecordIndex + 1 < m_nCount) {
            // Both bytes are the record's own: four digits straight from the text.
            const unsigned char* p = m_pDigits + 2 * nRecordIndex;
            const auto& values = CHexText::kDigitValues;
            // A non-digit counts 16, as in ByteAt: each byte is its pair's value cut to 8 bits.
            const unsigned nLow = (values[p[0]] * 16u + values[p[1]]) & 0xFF;
            const unsigned nHigh = (values[p[2]] * 16u + values[p[3]]) & 0xFF;
            return static_cast<WORD>(nLow | nHigh << 8);
        }
        return static_cast<WORD>(WordByte(nIndex) | WordByte(nIndex + 1) << 8);
    }
    // Text position after the first nBytes word bytes: past the data digits they took.
    int PosAfterWordBytes(int nBytes) const {
        return DataPos(std::clamp(nBytes - m_nWordsLead + m_nSkip, 0, m_nCount));
    }

private:
    int NextPosOutside() const; // NextPos of a record that does not lie wholly inside the text

    CHexText m_text;
    const unsigned char* m_pDigits = nullptr; // the data digits, when the whole record lies in the text
    int m_nPos = -1;
    int m_nCount = 0;
    WORD m_wAddrField = 0;
    int m_nType = 0;
    WORD m_wAddr = 0;     // address, base applied
    int m_nSkip = 0;      // 1: the first byte went out with the last word of the record before
    int m_nWordsLead = 0; // 1: the first word begins with a filler byte
    int m_nWordsCount = 0;
    int m_nBorrowPos = -1; // ':' of the next record when that one completes the last word
    int m_nLentPos = -1;   // ':' of the record whose first byte has gone out already
};

// Bytes by full HEX address, kept sparse: pages of 256 bytes, each with a bit per byte that is
// set. A chip's image takes little more than its size, where a map would take some 40 bytes per
// byte.
class CHexBytes {
public:
    CHexBytes() = default;
    CHexBytes(const CHexBytes& other) : m_pages(other.m_pages) {}
    CHexBytes& operator=(const CHexBytes& other) {
        m_pages = other.m_pages;
        m_pLast = nullptr;
        return *this;
    }

    void Set(uint32_t nAddr, BYTE by) {
        // Bytes mostly come in address order: the page of the last one is kept at hand.
        if (!m_pLast || m_nLastPage != nAddr >> 8) {
            m_nLastPage = nAddr >> 8;
            m_pLast = &m_pages[m_nLastPage];
        }
        CPage& page = *m_pLast;
        page.data[nAddr & 0xFF] = by;
        page.present[(nAddr >> 6) & 3] |= uint64_t{1} << (nAddr & 63);
    }
    // false where no byte is set.
    bool Get(uint32_t nAddr, BYTE& by) const {
        const auto it = m_pages.find(nAddr >> 8);
        if (it == m_pages.end() || !((it->second.present[(nAddr >> 6) & 3] >> (nAddr & 63)) & 1))
            return false;
        by = it->second.data[nAddr & 0xFF];
        return true;
    }
    bool Empty() const { return m_pages.empty(); }
    // Calls fn(nAddr, by) for every byte set, in address order.
    template <typename Fn> void ForEach(Fn&& fn) const {
        for (const auto& [nPage, page] : m_pages)
            for (unsigned i = 0; i < 256; ++i)
                if ((page.present[i >> 6] >> (i & 63)) & 1)
                    fn((nPage << 8) | i, page.data[i]);
    }

private:
    struct CPage {
        std::array<BYTE, 256> data{};
        std::array<uint64_t, 4> present{};
    };
    std::map<uint32_t, CPage> m_pages;
    CPage* m_pLast = nullptr; // map nodes stay where they are
    uint32_t m_nLastPage = 0;
};

// One bit per address, in pages of 64 Ki addresses taken as they are needed: which HEX byte
// addresses a walk has met, at a bit each rather than a set node.
class CHexAddressBits {
public:
    // Sets the bits of [nFirst, nEnd); true when any of them was set before.
    bool Mark(uint64_t nFirst, uint64_t nEnd) {
        bool bMet = false;
        while (nFirst < nEnd) {
            const uint64_t nWordEnd = std::min(nEnd, (nFirst | 63) + 1);
            const unsigned nBits = static_cast<unsigned>(nWordEnd - nFirst);
            const uint64_t nMask = (nBits == 64 ? ~uint64_t{0} : (uint64_t{1} << nBits) - 1) << (nFirst & 63);
            uint64_t& nWord = Word(nFirst);
            bMet = bMet || (nWord & nMask) != 0;
            nWord |= nMask;
            nFirst = nWordEnd;
        }
        return bMet;
    }
    bool Test(uint64_t nAddr) const {
        const uint64_t nPage = nAddr >> 16;
        return nPage < m_pages.size() && m_pages[nPage] &&
               (((*m_pages[nPage])[(nAddr >> 6) & 1023] >> (nAddr & 63)) & 1) != 0;
    }
    bool Empty() const { return m_pages.empty(); }
    void Clear() { m_pages.clear(); }

private:
    using Page = std::array<uint64_t, 1024>;
    uint64_t& Word(uint64_t nAddr) {
        const uint64_t nPage = nAddr >> 16;
        if (nPage >= m_pages.size())
            m_pages.resize(nPage + 1);
        if (!m_pages[nPage])
            m_pages[nPage] = std::make_unique<Page>();
        return (*m_pages[nPage])[(nAddr >> 6) & 1023];
    }
    std::vector<std::unique_ptr<Page>> m_pages;
};

// Writing: one record as a line (count, the address's low 16 bits, type, data, checksum, CR LF).
std::string FormatHexRecord(BYTE byType, uint32_t nAddr, const std::vector<BYTE>& data);
// Bytes by full HEX address as data records of up to 16 bytes that never cross a 16-byte line,
// a type-04 record wherever bits 16 and up change, and the end record. fnKeep (when given)
// decides for each data record, by its start and data, whether it is written.
using HexRecordFilter = std::function<bool(uint32_t, const std::vector<BYTE>&)>;
std::string FormatHexImage(const CHexBytes& bytes, const HexRecordFilter& fnKeep = {});
std::string FormatHexImage(const std::map<uint32_t, BYTE>& bytes, const HexRecordFilter& fnKeep = {});

// Reading: an Intel HEX text into bytes by full address, with the record types the host's check
// takes: 00 data, 01 end of file, 02 extended segment address (a base of value x 16, under which
// a record stays inside one 64 KiB segment), 03 and 05 start addresses (passed over), 04
// extended linear address (bits 16 and up). CR LF or LF line ends; blank lines are passed over.
// false on anything else, or without an end-of-file record. With pKeep, only the bytes in one of
// its ranges (first address, end address) are kept, so that a large file costs no memory for the
// bytes that are not wanted.
using HexAddressRanges = std::vector<std::pair<uint32_t, uint32_t>>;
bool ParseHexImage(std::string_view text, std::map<uint32_t, BYTE>& bytes,
                   const HexAddressRanges* pKeep = nullptr);
bool ParseHexImage(std::string_view text, CHexBytes& bytes);
