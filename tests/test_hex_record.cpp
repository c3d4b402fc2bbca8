// The HEX text view and the record value, without the engine: fields, bytes, the next record,
// words of odd records, and texts that end too early.
#include "hex/HexRecord.h"
#include "support/HexRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

// LF or CR LF line ends for the texts of a test.
class HexRecordValue : public testing::TestWithParam<bool> {
protected:
    std::string Eol() const { return GetParam() ? "\r\n" : "\n"; }
    // HexRecord ends in CR LF; the text gets the test's line end instead.
    std::string Line(unsigned nAddr, const std::vector<BYTE>& data, unsigned nType = 0) const {
        std::string str = HexRecord(nAddr, data, nType);
        return str.substr(0, str.size() - 2) + Eol();
    }
    CHexText Text() const { return CHexText(m_str.data(), m_str.size()); }
    std::string m_str;
};

INSTANTIATE_TEST_SUITE_P(LineEnds, HexRecordValue, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "CrLf" : "Lf"; });

TEST_P(HexRecordValue, FieldsBytesAndNextRecord) {
    m_str = Line(0x1234, {0xAB, 0xCD, 0xEF}) + Line(0, {0x12, 0x34}, 2) + Line(0, {0x00, 0x30}, 4) +
            Line(0, {0, 0, 0, 0}, 5) + Line(0x0010, {7}, 6) + ":00000001FF" + Eol();
    struct Case {
        int nCount;
        WORD wAddr;
        int nType;
        bool bData;
        std::vector<BYTE> bytes;
    } const cases[] = {
        {3, 0x1234, 0, true, {0xAB, 0xCD, 0xEF}},
        {2, 0, 2, false, {0x12, 0x34}},
        {2, 0, 4, false, {0x00, 0x30}},
        {4, 0, 5, false, {0, 0, 0, 0}},
        {1, 0x0010, 6, false, {7}}, // not Intel HEX: the check refuses it
        {0, 0, 1, false, {}},
    };
    CHexFileRecord record(Text(), 0);
    int nLineStart = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nType);
        ASSERT_TRUE(record.IsRecord());
        EXPECT_EQ(record.Pos(), nLineStart);
        EXPECT_EQ(record.Count(), c.nCount);
        EXPECT_EQ(record.AddrField(), c.wAddr);
        EXPECT_EQ(record.Type(), c.nType);
        EXPECT_EQ(record.IsData(), c.bData);
        for (int i = 0; i < c.nCount; ++i)
            EXPECT_EQ(record.ByteAt(i), c.bytes[i]) << i;
        // Past either end of the data: the filler, never the checksum or the next line.
        for (int i : {-1, c.nCount, c.nCount + 1, INT_MAX, INT_MIN})
            EXPECT_EQ(record.ByteAt(i), 0xFF) << i;
        const int nNext = static_cast<int>(m_str.find(':', nLineStart + 1));
        EXPECT_EQ(record.ChecksumEnd() + static_cast<int>(Eol().size()),
                  nNext < 0 ? static_cast<int>(m_str.size()) : nNext);
        nLineStart = record.NextPos();
        record = record.Next();
    }
    // Past the last record the walk stays at the end of the text.
    EXPECT_FALSE(record.IsRecord());
    EXPECT_EQ(record.Pos(), static_cast<int>(m_str.size()));
    EXPECT_EQ(record.Count(), 0);
    EXPECT_EQ(record.Next().Pos(), static_cast<int>(m_str.size()));
    EXPECT_EQ(CHexFileRecord(Text(), static_cast<int>(m_str.find(":02000002"))).BaseValue(), 0x12340u);
    EXPECT_EQ(CHexFileRecord(Text(), static_cast<int>(m_str.find(":02000004"))).BaseValue(), 0x300000u);
}

TEST_P(HexRecordValue, TruncatedTextReadsAsNul) {
    const std::string strWhole = Line(0x0000, {1, 2, 3, 4});
    for (size_t nCut : {strWhole.size() - Eol().size(), size_t{13}, size_t{9}, size_t{3}, size_t{1}}) {
        SCOPED_TRACE(nCut);
        m_str = strWhole.substr(0, nCut);
        const CHexText text = Text();
        for (int nPos : {-1, static_cast<int>(nCut), static_cast<int>(nCut) + 100, INT_MAX, INT_MIN})
            EXPECT_EQ(text.CharAt(nPos), '\0') << nPos;
        EXPECT_EQ(text.FieldAt(static_cast<int>(nCut), 2), 16 * 16 + 16);
        EXPECT_EQ(text.FieldAt(INT_MAX, 4), 16 * 16 * 16 * 16 + 16 * 16 * 16 + 16 * 16 + 16);
        EXPECT_EQ(text.LineEndLength(static_cast<int>(nCut)), 0);
        const CHexFileRecord record(text, 0);
        EXPECT_TRUE(record.IsRecord());
        // No line end follows: the next record is no record, and the walk ends there.
        const CHexFileRecord next = record.Next();
        EXPECT_FALSE(next.IsRecord());
        EXPECT_EQ(next.Next().Pos(), static_cast<int>(nCut));
        EXPECT_EQ(record.ByteAt(record.Count()), 0xFF);
    }
    // Digits cut off read as NUL: only what still stands in the text keeps its value.
    m_str = strWhole.substr(0, 13); // ':04000000' + '0102'
    EXPECT_EQ(CHexFileRecord(Text(), 0).ByteAt(1), 0x02);
    // A view longer than the int range reads only up to its limit.
    EXPECT_EQ(CHexText(m_str.data(), SIZE_MAX).Size(), CHexText::kMaxSize);
    EXPECT_EQ(CHexText(nullptr, 100).Size(), 0u);
    EXPECT_EQ(CHexFileRecord().Next().Pos(), 0);
}

TEST_P(HexRecordValue, LineNumbers) {
    m_str = Line(0, {1}) + Line(2, {3}) + ":00000001FF";
    const CHexText text = Text();
    const int nSecond = CHexFileRecord(text, 0).NextPos();
    struct Case {
        int nPos, nLine;
    } const cases[] = {{INT_MIN, 1}, {0, 1},           {nSecond - 1, 1},
                       {nSecond, 2}, {nSecond + 5, 2}, {static_cast<int>(m_str.size()), 3},
                       {INT_MAX, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(text.LineNumber(c.nPos), c.nLine) << c.nPos;
}

// Each character as a hex digit, read one at a time: the reading the record's fast paths must match.
int RefDigit(const std::string& str, int nPos) {
    const char ch = nPos >= 0 && nPos < static_cast<int>(str.size()) ? str[static_cast<size_t>(nPos)] : '\0';
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return 16;
}

TEST_P(HexRecordValue, DigitScanMatchesAReadingOneCharacterAtATime) {
    // 16 data bytes: the 42 characters after ':' are taken eight at a time and two at the end.
    const std::string strGood = Line(0x12AB, {0xA5, 0x5A, 0xFF, 0x00, 0x19, 0x91, 0xC3, 0x3C, 0x0F, 0xF0,
                                              0x7E, 0xE7, 0x24, 0x42, 0xBD, 0xDB});
    const int nEnd = static_cast<int>(strGood.size() - Eol().size());
    // The whole record, and cut off inside the data or the address by the end of the text.
    for (int nCut : {static_cast<int>(strGood.size()), 30, 6}) {
        for (int nPos = 1; nPos < nEnd; ++nPos) {
            for (int ch = 0; ch < 256; ++ch) {
                m_str = strGood;
                m_str[static_cast<size_t>(nPos)] = static_cast<char>(ch);
                m_str.resize(static_cast<size_t>(std::min(nCut, static_cast<int>(m_str.size()))));
                const CHexFileRecord record(Text(), 0);
                bool bAllDigits = true;
                unsigned nSum = 0;
                for (int i = 1; i < record.ChecksumEnd(); i += 2) {
                    bAllDigits = bAllDigits && RefDigit(m_str, i) < 16 && RefDigit(m_str, i + 1) < 16;
                    nSum += static_cast<unsigned>(RefDigit(m_str, i) * 16 + RefDigit(m_str, i + 1));
                }
                BYTE bySum = 0x55;
                ASSERT_EQ(record.ScanDigits(bySum), bAllDigits) << nCut << " " << nPos << " " << ch;
                if (bAllDigits) {
                    ASSERT_EQ(bySum, static_cast<BYTE>(nSum)) << nCut << " " << nPos << " " << ch;
                }
            }
        }
    }
}

TEST_P(HexRecordValue, WordsTakenWholeMatchTheirBytes) {
    // Odd records that lend and borrow, non-digits in the data of a text the check has not
    // passed, and a record cut off by the end of the text.
    m_str = Line(0x0001, {0x22, 0x0F, 0x0E}) + Line(0x0004, {0x44, 0x55, 0x66}) + Line(0x0007, {0x77, 0x88}) +
            ":04001000Fz9gZ\xB0:/10" + Eol() + ":0400200012345";
    int nLentPos = -1;
    for (CHexFileRecord record(Text(), 0); record.IsRecord(); record = record.Next()) {
        SCOPED_TRACE(record.Pos());
        record.StartWords(record.AddrField(), nLentPos, 0, 0);
        for (int i = -3; i <= record.WordsCount() + 1; ++i)
            EXPECT_EQ(record.WordAt(i), record.WordByte(i) | record.WordByte(i + 1) << 8) << i;
        for (int i = 0; i < record.Count(); ++i) {
            const int nPos = record.DataPos(i);
            const int nValue = RefDigit(m_str, nPos) * 16 + RefDigit(m_str, nPos + 1);
            EXPECT_EQ(record.ByteAt(i), static_cast<BYTE>(nValue)) << i;
        }
        record.FinishWords();
        nLentPos = record.LentPos();
    }
}

TEST_P(HexRecordValue, WordsOfOddRecords) {
    // A record ending at an odd address borrows the first byte of the next record that goes on
    // there (same type, same segment); that record then starts one byte later.
    m_str = Line(0x0001, {0x22, 0x0F, 0x0E}) + Line(0x0004, {0x44, 0x55}) + Line(0x0006, {0x66}) +
            Line(0x0007, {0x77}, 6) + ":00000001FF" + Eol();
    struct Case {
        WORD wWordsAddr;
        std::vector<BYTE> words; // every byte as the words give them
        bool bBorrows;
    } const cases[] = {
        {0x0000, {0xFF, 0x22, 0x0F, 0x0E}, false}, // a filler first, then whole words
        {0x0004, {0x44, 0x55}, false},
        {0x0006, {0x66, 0xFF}, false}, // 0x0007 follows, but in a record of another type
        {0x0006, {0xFF, 0x77}, false},
    };
    CHexFileRecord record(Text(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wWordsAddr);
        record.StartWords(record.AddrField(), -1, 0, 0);
        EXPECT_EQ(record.WordsAddr(), c.wWordsAddr);
        ASSERT_EQ(record.WordsCount(), static_cast<int>(c.words.size()));
        for (int i = 0; i < record.WordsCount(); ++i)
            EXPECT_EQ(record.WordByte(i), c.words[i]) << i;
        EXPECT_EQ(record.WordByte(record.WordsCount()), 0xFF);
        EXPECT_EQ(record.BorrowPos() >= 0, c.bBorrows);
        record = record.Next();
    }

    // 0x0000..0x0002, then 0x0003..0x0004: one shared word at 2, the second record from 4.
    m_str = Line(0x0000, {1, 2, 3}) + Line(0x0003, {4, 5}) + ":00000001FF" + Eol();
    CHexFileRecord first(Text(), 0);
    first.StartWords(0x0000, -1, 0, 0);
    const CHexFileRecord second = first.Next();
    EXPECT_EQ(first.BorrowPos(), second.Pos());
    EXPECT_EQ(first.WordsCount(), 4);
    EXPECT_EQ(first.WordByte(3), 4);
    EXPECT_EQ(first.LentPos(), -1);
    first.FinishWords();
    EXPECT_EQ(first.LentPos(), second.Pos());

    CHexFileRecord lent = second;
    lent.StartWords(0x0003, first.LentPos(), 0, 0);
    EXPECT_EQ(lent.Skip(), 1);
    EXPECT_EQ(lent.WordsAddr(), 0x0004);
    EXPECT_EQ(lent.WordsCount(), 2);
    EXPECT_EQ(lent.WordByte(0), 5);
    EXPECT_EQ(lent.WordByte(1), 0xFF);
    EXPECT_EQ(lent.LentPos(), second.Pos()); // read again, it stays lent
    EXPECT_EQ(lent.PosAfterWordBytes(0), lent.DataPos(1));
    // Started without the lent byte, it delivers it itself.
    lent.StartWords(0x0003, -1, 0, 0);
    EXPECT_EQ(lent.Skip(), 0);
    EXPECT_EQ(lent.WordsAddr(), 0x0002);
    EXPECT_EQ(lent.WordByte(1), 4);

    // Under a segment base that moves the 16-bit address the next record must lie in the same
    // segment to complete the word.
    CHexFileRecord moved(Text(), 0);
    moved.StartWords(0x2340, -1, 0x12340, 0x01);
    EXPECT_EQ(moved.BorrowPos(), second.Pos());
    moved.StartWords(0x2340, -1, 0x12340, 0x02);
    EXPECT_EQ(moved.BorrowPos(), -1);
    EXPECT_EQ(moved.WordByte(3), 0xFF);
}

TEST_P(HexRecordValue, ImageParserTakesTheRecordTypesOfTheCheck) {
    using Bytes = std::map<uint32_t, BYTE>;
    const std::string strEnd = ":00000001FF" + Eol();
    struct Case {
        const char* pszWhat;
        std::string strText;
        bool bParsed;
        Bytes bytes;
    } const cases[] = {
        {"segment base, start addresses passed over",
         Line(0, {0x10, 0x00}, 2) + Line(0x0004, {1, 2}) + Line(0, {0, 0, 0x12, 0x34}, 3) +
             Line(0, {0, 0, 0, 0}, 5) + Line(0, {0x00, 0x02}, 4) + Line(0x0001, {3}) + strEnd,
         true,
         {{0x10004, 1}, {0x10005, 2}, {0x20001, 3}}},
        {"a base that moves the address, the record inside its segment",
         Line(0, {0x12, 0x34}, 2) + Line(0xDCBE, {4, 5}) + strEnd,
         true,
         {{0x1FFFE, 4}, {0x1FFFF, 5}}},
        {"a record that leaves its segment",
         Line(0, {0x12, 0x34}, 2) + Line(0xDCBF, {4, 5}) + strEnd,
         false,
         {}},
        {"segment base of one byte", Line(0, {0x10}, 2) + strEnd, false, {}},
        {"type 06", Line(0, {1, 2}, 6) + strEnd, false, {}},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        EXPECT_EQ(ParseHexImage(c.strText, bytes), c.bParsed) << c.pszWhat;
        if (c.bParsed) {
            EXPECT_EQ(bytes, c.bytes) << c.pszWhat;
        }
    }
    // Only the ranges asked for are kept, a record that reaches into one included.
    const std::string strText = Line(0x0000, HexBytes(16)) + Line(0x0010, HexBytes(4, 0x80)) +
                                Line(0, {0x00, 0x30}, 4) + Line(0x0000, {0xAA, 0xBB}) + strEnd;
    const HexAddressRanges keep = {{0x0012, 0x0014}, {0x300001, 0x300002}};
    Bytes bytes;
    ASSERT_TRUE(ParseHexImage(strText, bytes, &keep));
    EXPECT_EQ(bytes, (Bytes{{0x0012, 0x82}, {0x0013, 0x83}, {0x300001, 0xBB}}));
    // A text the parser refuses is refused whatever is kept.
    EXPECT_FALSE(ParseHexImage(strText.substr(0, strText.size() - 2 - Eol().size()) + Eol(), bytes, &keep));
}

} // namespace
