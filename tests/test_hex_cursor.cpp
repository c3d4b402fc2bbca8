// The word reader's cursor without the engine: why a read stops, where it stands then, and what
// Seek, Skip and the segment calls change.
#include "hex/HexCursor.h"
#include "support/HexRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EStep = CHexCursor::EStep;

struct Step {
    EStep step;
    BYTE byUpper;
    WORD wAddrAfter;
    WORD wWord; // as read, 0 when nothing was delivered
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << std::hex << "{" << static_cast<int>(s.step) << ", " << int(s.byUpper) << ", 0x"
              << s.wAddrAfter << ", 0x" << s.wWord << "}";
}

class HexCursorSteps : public testing::Test {
protected:
    void Use(const std::string& str) {
        m_str = str;
        m_cursor.Start(CHexText(m_str.data(), m_str.size()));
    }
    Step Read() {
        WORD w = 0;
        const EStep step = m_cursor.Read(w);
        return {step, m_cursor.Upper(), m_cursor.Addr(), w};
    }
    std::string m_str;
    CHexCursor m_cursor;
};

TEST_F(HexCursorSteps, EachReadSaysWhyItStopped) {
    const std::string strData = HexRecord(0x0010, {0x34, 0x12});
    struct Case {
        const char* pszWhat;
        std::string strText;
        std::vector<Step> steps;
    } const cases[] = {
        {"words, then the end record, met again by every further read",
         strData + HexEnd(),
         {{EStep::kWord, 0, 0x0012, 0x1234}, {EStep::kEof, 0, 0x0000, 0}, {EStep::kEof, 0, 0x0000, 0}}},
        {"a blank line where a record belongs",
         strData + "\r\n" + HexEnd(),
         {{EStep::kWord, 0, 0x0012, 0x1234},
          {EStep::kNoColon, 0, 0x0012, 0},
          {EStep::kNoColon, 0, 0x0012, 0}}},
        {"an end record with an address",
         HexUpper(0x30) + ":00000101FE\r\n",
         {{EStep::kBadEnd, 0x30, 0x0001, 0}}},
        {"no end record", strData, {{EStep::kWord, 0, 0x0012, 0x1234}, {EStep::kNoColon, 0, 0x0012, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Use(c.strText);
        std::vector<Step> steps;
        for (size_t i = 0; i < c.steps.size(); ++i)
            steps.push_back(Read());
        EXPECT_EQ(steps, c.steps);
        // Only the end record sets the flag.
        EXPECT_EQ(m_cursor.Eof(), c.steps.back().step == EStep::kEof);
    }
    // The place of a missing ':' is where the message's line number comes from.
    Use(strData + "\r\n" + HexEnd());
    Read();
    EXPECT_EQ(Read().step, EStep::kNoColon);
    EXPECT_EQ(m_cursor.Pos(), static_cast<int>(strData.size()));
}

TEST_F(HexCursorSteps, SeekSkipAndForgetMoveOnlyWhatTheySay) {
    const std::string strFirst = HexRecord(0x0000, {1, 0, 2, 0, 3, 0});
    Use(strFirst + HexRecord(0x0040, {7, 0}) + HexEnd());
    EXPECT_EQ(Read(), (Step{EStep::kWord, 0, 0x0002, 0x0001}));
    EXPECT_EQ(m_cursor.BytesLeft(), 4);
    m_cursor.Skip();
    EXPECT_EQ(m_cursor.BytesLeft(), 0);
    EXPECT_EQ(m_cursor.Pos(), static_cast<int>(strFirst.size()));
    EXPECT_EQ(Read(), (Step{EStep::kWord, 0, 0x0042, 0x0007}));
    EXPECT_EQ(m_cursor.RecordPos(), static_cast<int>(strFirst.size()));
    EXPECT_EQ(Read().step, EStep::kEof);
    // Back to a noted record: the end is no longer met.
    m_cursor.Seek(0);
    EXPECT_FALSE(m_cursor.Eof());
    EXPECT_EQ(Read(), (Step{EStep::kWord, 0, 0x0002, 0x0001}));
    // Without its text every read stops at the missing ':', even inside a record, and the place
    // stays.
    const int nPos = m_cursor.Pos();
    m_cursor.Forget();
    EXPECT_EQ(m_cursor.Text().Data(), nullptr);
    EXPECT_EQ(Read(), (Step{EStep::kNoColon, 0, 0x0002, 0}));
    EXPECT_EQ(m_cursor.Pos(), nPos);
}

TEST_F(HexCursorSteps, TheUpperByteFollowsSegmentsAndTheSetUp) {
    const std::string strWord = HexRecord(0x0000, {0xCD, 0xAB});
    // SetUpper (the set-up exchange's byte) and StartSegment both hold while the base has no low
    // bits; a type-02 base that moves the 16-bit addresses puts every record's own upper byte.
    struct Case {
        const char* pszWhat;
        std::string strText;
        void (CHexCursor::*pfnSet)(BYTE);
        Step expected;
    } const cases[] = {
        {"set-up byte", strWord + HexEnd(), &CHexCursor::SetUpper, {EStep::kWord, 0x30, 0x0002, 0xABCD}},
        {"segment", strWord + HexEnd(), &CHexCursor::StartSegment, {EStep::kWord, 0x30, 0x0002, 0xABCD}},
        {"type-04 record",
         HexUpper(0x20) + strWord + HexEnd(),
         &CHexCursor::SetUpper,
         {EStep::kWord, 0x20, 0x0002, 0xABCD}},
        // Base 0xFFFF0: the record at 0x0010 lies at 0x100000.
        {"type-02 base with low bits",
         HexRecord(0, {0xFF, 0xFF}, 2) + HexRecord(0x0010, {0xCD, 0xAB}) + HexEnd(),
         &CHexCursor::StartSegment,
         {EStep::kWord, 0x10, 0x0002, 0xABCD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Use(c.strText);
        (m_cursor.*c.pfnSet)(0x30);
        EXPECT_EQ(Read(), c.expected);
    }
    // A new text starts in segment 0.
    m_cursor.SetUpper(0x55);
    Use(strWord + HexEnd());
    EXPECT_EQ(m_cursor.Upper(), 0);
    EXPECT_EQ(Read(), (Step{EStep::kWord, 0, 0x0002, 0xABCD}));
}

} // namespace
