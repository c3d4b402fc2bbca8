// The word reader: the word stream of real files, odd records, repositioning, its failures.
#include "support/HexTest.h"

#include <climits>

namespace {

const std::string kEof = ":00000001FF";

// One delivered word: the upper address byte, the reader's address after the read, the word.
struct Word {
    BYTE byUpper;
    WORD nAddrAfter;
    WORD wValue;
    bool operator==(const Word&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Word& w) {
    return os << std::hex << "{" << int(w.byUpper) << ", 0x" << w.nAddrAfter << ", 0x" << w.wValue << "}";
}

class HexReader : public CHexTest, public testing::WithParamInterface<bool> {
protected:
    // The line end of the texts of a test: CR LF or LF.
    std::string Eol() const { return GetParam() ? "\r\n" : "\n"; }
    std::string Lines(const std::vector<std::string>& records) const {
        std::string strText;
        for (const std::string& strRecord : records)
            strText += strRecord + Eol();
        return strText;
    }
    std::string WithEol(const std::string& strLfText) const {
        return GetParam() ? ToCrLf(strLfText) : strLfText;
    }

    // Reads up to the end-of-file record; fails the test when the reader fails.
    std::vector<Word> ReadAll() {
        std::vector<Word> words;
        for (int i = 0; i < 10000; ++i) {
            WORD w = 0;
            if (!m_dlg.ReadHexWord(&w)) {
                ADD_FAILURE() << "reader failed: " << m_host.m_strStatus;
                break;
            }
            if (m_dlg.m_hex.Eof())
                break;
            words.push_back({m_dlg.m_hex.Upper(), m_dlg.m_hex.Addr(), w});
        }
        return words;
    }
    Word ReadOne() {
        WORD w = 0;
        EXPECT_TRUE(m_dlg.ReadHexWord(&w));
        EXPECT_FALSE(m_dlg.m_hex.Eof());
        return {m_dlg.m_hex.Upper(), m_dlg.m_hex.Addr(), w};
    }
};

INSTANTIATE_TEST_SUITE_P(LineEnds, HexReader, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "CrLf" : "Lf"; });

TEST_P(HexReader, WordStreamOfGpasmFiles) {
    struct Case {
        const char* pszFile;
        const char* pszChip;
        std::vector<Word> words;
    } const cases[] = {
        {"pic16f84a.hex", "PIC16F84A", {{0, 0x0002, 0x2805}, {0, 0x000A, 0x0009}, {0, 0x000C, 0x1683},
                                        {0, 0x000E, 0x0186}, {0, 0x0010, 0x1283}, {0, 0x0012, 0x3055},
                                        {0, 0x0014, 0x0086}, {0, 0x0016, 0x30AA}, {0, 0x0018, 0x0086},
                                        {0, 0x001A, 0x2808}, {0, 0x4002, 0x0001}, {0, 0x4004, 0x0002},
                                        {0, 0x4006, 0x0003}, {0, 0x4008, 0x0004}, {0, 0x4010, 0x3FF2},
                                        {0, 0x4202, 0x0001}, {0, 0x4204, 0x0002}, {0, 0x4206, 0x0003},
                                        {0, 0x4208, 0x007F}, {0, 0x420A, 0x0080}, {0, 0x420C, 0x00FF}}},
        {"pic12c508a.hex",
         "PIC12C508A",
         {{0, 0x0002, 0x0025},
          {0, 0x0004, 0x0C3E},
          {0, 0x0006, 0x0006},
          {0, 0x0008, 0x0506},
          {0, 0x000A, 0x0406},
          {0, 0x000C, 0x0A03},
          {0, 0x0402, 0x000A},
          {0, 0x0404, 0x000B},
          {0, 0x0406, 0x000C},
          {0, 0x0408, 0x000D},
          {0, 0x2000, 0x0FFA}}},
        // The configuration bytes come as :03000100220C0EC0 and :02000500018177; the EEPROM as
        // three bytes. Every byte stays at its own address, the halves no record covers are 0xFF.
        {"pic18f452.hex",
         "PIC18F452",
         {{0x00, 0x0002, 0xEF10},
          {0x00, 0x0004, 0xF000},
          {0x00, 0x0022, 0x6A93},
          {0x00, 0x0024, 0x0E55},
          {0x00, 0x0026, 0x6E8A},
          {0x00, 0x0028, 0xD7FD},
          {0x20, 0x0002, 0x0201},
          {0x30, 0x0002, 0x22FF},
          {0x30, 0x0004, 0x0E0C},
          {0x30, 0x0006, 0x01FF},
          {0x30, 0x0008, 0xFF81},
          {0x30, 0x000A, 0xC00F},
          {0x30, 0x000C, 0xE00F},
          {0x30, 0x000E, 0x400F},
          {0xF0, 0x0002, 0x2211},
          {0xF0, 0x0004, 0xFF33}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszFile);
        Choose(c.pszChip);
        ASSERT_TRUE(CheckText(WithEol(ReadHexFixture(c.pszFile)))) << m_host.m_strStatus;
        EXPECT_EQ(ReadAll(), c.words);
        // The end-of-file record is met again by a further read, and the output is left alone.
        WORD w = 0x1234;
        EXPECT_TRUE(m_dlg.ReadHexWord(&w));
        EXPECT_TRUE(m_dlg.m_hex.Eof());
        EXPECT_EQ(w, 0x1234);
        m_dlg.ReleaseHexText();
    }
}

TEST_P(HexReader, AddressAndStartRecordsAreSteppedOver) {
    // Start addresses (03, 05) carry no memory data; a type-02 base set to 0 changes nothing.
    ASSERT_TRUE(CheckText(Lines({":020000040030CA", ":020000001234B8", HexRecord(0, 3, {0x12, 0x34, 0, 0}),
                                 HexRecord(0, 5, {0, 0, 0, 1}), HexRecord(0, 2, {0, 0}),
                                 HexRecord(0x0010, 0, {0xCD, 0xAB}), kEof})));
    EXPECT_EQ(ReadAll(), (std::vector<Word>{{0x30, 0x0002, 0x3412}, {0x00, 0x0012, 0xABCD}}));
}

TEST_P(HexReader, SegmentBaseLandsDataWhereTheEquivalentLinearAddressDoes) {
    struct Case {
        unsigned nSegment, nField; // type-02 value, address field of the data record after it
        Word first;                // the first word delivered
    } const cases[] = {
        {0x1000, 0x0010, {0x01, 0x0012, 0x2211}}, // a multiple of 64 KB: the upper byte alone
        {0x0420, 0x0000, {0x00, 0x4202, 0x2211}}, // below 64 KB: the 16-bit address moves
        {0x0800, 0x9000, {0x01, 0x1002, 0x2211}}, // past 64 KB: the upper byte follows
        {0xFFFF, 0x0010, {0x10, 0x0002, 0x2211}}, // the highest base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nSegment << ":" << c.nField);
        const DWORD nLinear = (c.nSegment << 4) + c.nField;
        const std::vector<unsigned> data = {0x11, 0x22, 0x33};
        // A second record at the next (odd) address completes the shared word.
        const std::string strAfter = HexRecord(c.nField + 3, 0, {0x44}) + Eol() + kEof + Eol();
        ASSERT_TRUE(CheckText(
            Lines({HexRecord(0, 2, {c.nSegment >> 8, c.nSegment & 0xFF}), HexRecord(c.nField, 0, data)}) +
            strAfter))
            << m_host.m_strStatus;
        const std::vector<Word> words = ReadAll();
        ASSERT_EQ(words.size(), 2u);
        EXPECT_EQ(words[0], c.first);
        EXPECT_EQ(words[1].wValue, 0x4433);
        m_dlg.ReleaseHexText();
        ASSERT_TRUE(
            CheckText(Lines({HexRecord(0, 4, {0, nLinear >> 16}), HexRecord(nLinear & 0xFFFF, 0, data),
                             HexRecord((nLinear + 3) & 0xFFFF, 0, {0x44}), kEof})));
        EXPECT_EQ(ReadAll(), words);
        m_dlg.ReleaseHexText();
    }
    // A type-04 record ends the shift of a type-02 base.
    ASSERT_TRUE(CheckText(Lines(
        {HexRecord(0, 2, {0x04, 0x20}), HexRecord(0, 4, {0, 0}), HexRecord(0x0010, 0, {0x11, 0x22}), kEof})));
    EXPECT_EQ(ReadAll(), (std::vector<Word>{{0x00, 0x0012, 0x2211}}));
}

TEST_P(HexReader, OddRecordsDeliverEveryByteAtItsOwnAddress) {
    struct Case {
        const char* pszName;
        std::string strRecord;
        std::vector<Word> words;
    } const cases[] = {
        {"odd address and count", ":03000100220F0EBD", {{0, 0x0002, 0x22FF}, {0, 0x0004, 0x0E0F}}},
        {"odd count", HexRecord(0x0010, 0, {0x42}), {{0, 0x0012, 0xFF42}}},
        {"odd count, three words",
         HexRecord(0x0010, 0, {1, 2, 3, 4, 5}),
         {{0, 0x12, 0x0201}, {0, 0x14, 0x0403}, {0, 0x16, 0xFF05}}},
        {"odd address", HexRecord(0x0011, 0, {0xAA, 0xBB}), {{0, 0x0012, 0xAAFF}, {0, 0x0014, 0xFFBB}}},
        {"last address", HexRecord(0xFFFF, 0, {0x5A}), {{0, 0x0000, 0x5AFF}}},
        {"no data", HexRecord(0x0010, 0, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A record of two bytes follows, to show that the reader is back in step.
        ASSERT_TRUE(CheckText(Lines({c.strRecord, HexRecord(0x0100, 0, {0x34, 0x12}), kEof})))
            << m_host.m_strStatus;
        std::vector<Word> expected = c.words;
        expected.push_back({0, 0x0102, 0x1234});
        EXPECT_EQ(ReadAll(), expected);
    }
}

TEST_P(HexReader, RecordsSplitAtAnOddAddressShareTheirWord) {
    // Bytes 0x01..0x20, each holding its own address, in two records split at 0x11.
    std::vector<unsigned> first, second;
    for (unsigned n = 0x01; n <= 0x10; ++n)
        first.push_back(n);
    for (unsigned n = 0x11; n <= 0x20; ++n)
        second.push_back(n);
    const std::string strFirst = HexRecord(0x0001, 0, first);
    const int nSecond = static_cast<int>(strFirst.size() + Eol().size());
    ASSERT_TRUE(CheckText(Lines({strFirst, HexRecord(0x0011, 0, second), kEof})));
    std::vector<Word> expected;
    for (unsigned a = 0; a <= 0x20; a += 2)
        expected.push_back({0, WORD(a + 2), WORD((a == 0 ? 0xFF : a) | (a + 1 > 0x20 ? 0xFF : a + 1) << 8)});

    // Each word comes once; the shared word 0x1110 closes the first record (9 words).
    EXPECT_EQ(ReadOne(), expected[0]);
    EXPECT_EQ(m_dlg.m_hex.BytesLeft() + 2, 18);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(ReadOne(), expected[i]);
    WORD w = 0;
    EXPECT_TRUE(m_dlg.ReadHexWordBack(2, &w));
    EXPECT_EQ(w, 0x1110);
    EXPECT_EQ(ReadOne(), expected[9]);
    EXPECT_EQ(m_dlg.m_hex.BytesLeft() + 2, 16);
    // Looking one word ahead and going back to the record's ':' reads the same words again.
    m_dlg.m_hex.Seek(nSecond);
    std::vector<Word> rest = ReadAll();
    EXPECT_EQ(rest, std::vector<Word>(expected.begin() + 9, expected.end()));

    // Started on its own, the second record brings its first byte itself.
    m_dlg.m_hex.Seek(nSecond);
    EXPECT_EQ(ReadOne(), (Word{0, 0x0012, 0x11FF}));
    // So it does when the first record was dropped before its last word.
    m_dlg.m_hex.Seek(0);
    EXPECT_EQ(ReadOne(), expected[0]);
    m_dlg.SkipHexRecord();
    EXPECT_EQ(ReadOne(), (Word{0, 0x0012, 0x11FF}));
}

TEST_P(HexReader, BytesLeftAndPositionFollowTheWidenedRecord) {
    // The bytes left + 2 after the first word is the count of the chunk the operations send.
    const std::string strFirst = HexRecord(0x0001, 0, {1, 2, 3});
    ASSERT_TRUE(CheckText(Lines({strFirst, HexRecord(0x0010, 0, {5, 6}), kEof})));
    ReadOne();
    EXPECT_EQ(m_dlg.m_hex.BytesLeft(), 2);
    EXPECT_EQ(m_dlg.m_hex.RecordPos(), 0);
    EXPECT_EQ(m_dlg.m_hex.Pos(), 11); // past the first byte's digits
    ReadOne();
    EXPECT_EQ(m_dlg.m_hex.BytesLeft(), 0);
    const int nSecond = static_cast<int>(strFirst.size() + Eol().size());
    EXPECT_EQ(m_dlg.m_hex.Pos(), nSecond); // at the next ':'
    ReadOne();
    EXPECT_EQ(m_dlg.m_hex.RecordPos(), nSecond);
}

TEST_P(HexReader, SkipHexRecordGoesOnWithTheNextRecord) {
    ASSERT_TRUE(
        CheckText(Lines({HexRecord(0x0000, 0, {1, 0, 2, 0, 3, 0}), HexRecord(0x0040, 0, {7, 0}), kEof})));
    EXPECT_EQ(ReadOne(), (Word{0, 0x0002, 0x0001}));
    m_dlg.SkipHexRecord();
    EXPECT_EQ(m_dlg.m_hex.BytesLeft(), 0);
    EXPECT_EQ(ReadOne(), (Word{0, 0x0042, 0x0007}));
    // After the record's last word there is nothing left to skip.
    m_dlg.SkipHexRecord();
    WORD w = 0;
    EXPECT_TRUE(m_dlg.ReadHexWord(&w));
    EXPECT_TRUE(m_dlg.m_hex.Eof());
}

TEST_P(HexReader, ReadHexWordBackRereadsAWordOfTheRecordJustSent) {
    std::vector<unsigned> bytes;
    for (unsigned i = 0; i < 16; ++i)
        bytes.push_back(0x10 + i);
    ASSERT_TRUE(CheckText(Lines({HexRecord(0x0010, 0, bytes), HexRecord(0x0101, 0, {0xAA, 0xBB}), kEof})));
    for (int i = 0; i < 8; ++i)
        ReadOne();
    const int nPos = m_dlg.m_hex.Pos();
    ASSERT_EQ(m_dlg.m_hex.Addr(), 0x0020);
    // A report that the word 12 bytes before the end differs: address 0x20 - 12 = 0x14.
    struct Case {
        int nBack;
        BOOL bResult;
        WORD wExpected;
    } const cases[] = {{12, TRUE, 0x1514}, {16, TRUE, 0x1110}, {2, TRUE, 0x1F1E},   {3, TRUE, 0x1E1D},
                       {0, FALSE, 0xFFFF}, {1, FALSE, 0xFFFF}, {18, FALSE, 0xFFFF}, {-4, FALSE, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nBack);
        WORD w = 0;
        EXPECT_EQ(m_dlg.ReadHexWordBack(c.nBack, &w), c.bResult);
        EXPECT_EQ(w, c.wExpected);
        EXPECT_EQ(m_dlg.m_hex.Pos(), nPos);
        EXPECT_EQ(m_dlg.m_hex.Addr(), 0x0020);
        EXPECT_EQ(m_dlg.m_hex.BytesLeft(), 0);
    }
    // In a widened record the filler halves read back as 0xFF as well.
    EXPECT_EQ(ReadOne(), (Word{0, 0x0102, 0xAAFF}));
    WORD w = 0;
    EXPECT_TRUE(m_dlg.ReadHexWordBack(4, &w));
    EXPECT_EQ(w, 0xAAFF);
    EXPECT_TRUE(m_dlg.ReadHexWordBack(2, &w));
    EXPECT_EQ(w, 0xFFBB);
    EXPECT_FALSE(m_dlg.ReadHexWordBack(6, &w));
}

TEST_P(HexReader, ReadingAgainFromANotedRecord) {
    // As the PIC18 configuration step does: note the ':' of a record, later start there again.
    ASSERT_TRUE(CheckText(WithEol(ReadHexFixture("pic18f452.hex"))));
    int nCfgRecordPos = -1;
    for (;;) {
        Word w = ReadOne();
        if (w.byUpper == 0x30) {
            nCfgRecordPos = m_dlg.m_hex.RecordPos();
            break;
        }
    }
    ReadAll();
    m_dlg.m_hex.Seek(nCfgRecordPos);
    m_dlg.m_hex.SetUpper(0x30);
    EXPECT_EQ(ReadAll(), (std::vector<Word>{{0x30, 0x0002, 0x22FF},
                                            {0x30, 0x0004, 0x0E0C},
                                            {0x30, 0x0006, 0x01FF},
                                            {0x30, 0x0008, 0xFF81},
                                            {0x30, 0x000A, 0xC00F},
                                            {0x30, 0x000C, 0xE00F},
                                            {0x30, 0x000E, 0x400F},
                                            {0xF0, 0x0002, 0x2211},
                                            {0xF0, 0x0004, 0xFF33}}));
}

TEST_P(HexReader, MissingColonNamesTheLineAndReleasesTheText) {
    const std::string strText = Lines({HexRecord(0, 0, {1, 2}), kEof}) + "x" + Eol() + "::";
    ASSERT_TRUE(CheckText(strText));
    struct Case {
        int nPos;
        const char* pszStatus;
    } const cases[] = {
        {static_cast<int>(strText.size() - 3 - Eol().size()), "Строка 3 HEX файла начинается не с ':'"},
        {static_cast<int>(strText.size()), "Строка 4 HEX файла начинается не с ':'"},
        {1 << 30, "Строка 4 HEX файла начинается не с ':'"},
        {-5, "Строка 1 HEX файла начинается не с ':'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPos);
        ASSERT_TRUE(m_dlg.CheckHexFile());
        m_dlg.m_hex.Seek(c.nPos);
        WORD w = 0;
        EXPECT_FALSE(m_dlg.ReadHexWord(&w));
        EXPECT_EQ(m_dlg.m_strLastStatus, c.pszStatus);
        EXPECT_EQ(m_dlg.HexText().Data(), nullptr);
    }
    // Without a text every read fails the same way.
    WORD w = 0;
    EXPECT_FALSE(m_dlg.ReadHexWord(&w));
    EXPECT_EQ(m_dlg.m_strLastStatus, "Строка 1 HEX файла начинается не с ':'");
}

TEST_P(HexReader, TextHelpersTakeAnyPosition) {
    const std::string strText = Lines({HexRecord(0, 0, {1, 2}), kEof});
    ASSERT_TRUE(CheckText(strText));
    const int nSize = static_cast<int>(strText.size());
    for (int nPos : {-4, nSize, INT_MAX - 1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(nPos);
        EXPECT_EQ(m_dlg.HexCharAt(nPos), '\0');
        EXPECT_EQ(m_dlg.HexFieldAt(nPos, 4), 16 * 16 * 16 * 16 + 16 * 16 * 16 + 16 * 16 + 16);
        EXPECT_EQ(m_dlg.HexLineEndLength(nPos), 0);
        EXPECT_EQ(m_dlg.NextHexRecordPos(nPos), nSize);
    }
    EXPECT_EQ(m_dlg.NextHexRecordPos(0), static_cast<int>(HexRecord(0, 0, {1, 2}).size() + Eol().size()));
    EXPECT_EQ(m_dlg.HexLineEndLength(15), static_cast<int>(Eol().size()));
    EXPECT_EQ(m_dlg.HexLineNumber(nSize - 1), 2);
    EXPECT_EQ(m_dlg.HexLineNumber(INT_MAX), 3);
}

TEST_P(HexReader, BrokenEndRecordKeepsTheTextMapped) {
    // The check stops at the first end record; a second, broken one is met only by repositioning.
    const std::string strGood = kEof + Eol();
    ASSERT_TRUE(CheckText(strGood + ":00000101FE" + Eol()));
    m_dlg.m_hex.Seek(static_cast<int>(strGood.size()));
    WORD w = 0;
    EXPECT_FALSE(m_dlg.ReadHexWord(&w));
    EXPECT_EQ(m_dlg.m_strLastStatus, "Неверный конец HEX файла");
    EXPECT_NE(m_dlg.HexText().Data(), nullptr);
    EXPECT_FALSE(m_dlg.m_hex.Eof());
}

TEST_P(HexReader, ACopyOfTheReaderUndoesALookAhead) {
    // As the block programming does: look one word ahead, then go back to where the reader was.
    // The records split at odd addresses share words (a lent and a borrowed byte); a segment
    // record lies between them and the last one.
    ASSERT_TRUE(CheckText(Lines({HexRecord(0x000C, 0, {0x0C, 0x0D, 0x0E}), HexRecord(0x000F, 0, {0x0F, 0x10}),
                                 HexRecord(0x0011, 0, {0x11, 0x12, 0x13}), ":020000040001F9",
                                 HexRecord(0x0000, 0, {0xA0, 0xA1}), kEof})));
    const std::vector<Word> expected = {{0, 0x000E, 0x0D0C},
                                        {0, 0x0010, 0x0F0E},
                                        {0, 0x0012, 0x1110},
                                        {0, 0x0014, 0x1312},
                                        {1, 0x0002, 0xA1A0}};
    for (size_t nAt = 0; nAt < expected.size(); ++nAt) {
        SCOPED_TRACE(nAt);
        m_dlg.m_hex.Seek(0);
        m_dlg.StartHexSegment(0);
        for (size_t i = 0; i < nAt; ++i)
            EXPECT_EQ(ReadOne(), expected[i]);
        const CHexCursor before = m_dlg.m_hex;
        EXPECT_EQ(ReadOne(), expected[nAt]);
        m_dlg.m_hex = before;
        EXPECT_EQ(ReadAll(), std::vector<Word>(expected.begin() + static_cast<long>(nAt), expected.end()));
    }
}

} // namespace
