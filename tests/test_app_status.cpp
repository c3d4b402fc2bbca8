/*
 * Checks the status texts and progress values that CZelkorDlg passes to its host, using a
 * CScriptedHost that records them. ShowStatusNumber and ShowStatusWithNumbers build a line from
 * pieces and also keep it in m_strLastStatus, while ShowStatus shows its text and leaves that
 * member alone.
 */
#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

namespace {

class Status : public ::testing::Test {
protected:
    CScriptedHost m_host;
    CZelkorDlg m_dlg{&m_host};
};

// A negative number drops both the number and the text after it, so -1 leaves just the first
// piece; 0 is still printed.
TEST_F(Status, ShowStatusNumberComposition) {
    struct Case {
        int nNumber;
        const char* pszExpected;
    } const cases[] = {
        {7, "В строке 7 ошибка."},   {1234, "В строке 1234 ошибка."},   {0, "В строке 0 ошибка."},
        {-1, "В строке "},           {10000, "В строке 10000 ошибка."}, {123456, "В строке 123456 ошибка."},
        {90, "В строке 90 ошибка."},
    };
    for (const Case& c : cases) {
        m_dlg.ShowStatusNumber("В строке ", c.nNumber, " ошибка.");
        EXPECT_EQ(m_host.m_strStatus, c.pszExpected) << c.nNumber;
        EXPECT_EQ(m_dlg.m_strLastStatus, c.pszExpected) << c.nNumber;
    }
}

TEST_F(Status, ShowStatusWithNumbersComposesHexPieces) {
    // The second number keeps its low 16 bits, so 0x12345 gives 2345. The first number has no flag
    // and is printed even when it is 0.
    m_dlg.ShowStatusWithNumbers("a", 0x1F, "b", 0x12345, 1, "c", 0xABC, 1);
    EXPECT_EQ(m_host.m_strStatus, "a1Fb2345cABC");
    EXPECT_EQ(m_dlg.m_strLastStatus, "a1Fb2345cABC");

    // Flags other than exactly 1 leave their numbers out; number1 and number3 keep all 32 bits.
    m_dlg.ShowStatusWithNumbers("x", -1, "y", 5, 2, "z", 0x12345678, 0);
    EXPECT_EQ(m_host.m_strStatus, "xFFFFFFFFyz");
    m_dlg.ShowStatusWithNumbers("", 0x1F, "", 0, 0, "-", 0x12345678, 1);
    EXPECT_EQ(m_dlg.m_strLastStatus, "1F-12345678");
    // number2 is cut to 16 bits, without leading zeros.
    m_dlg.ShowStatusWithNumbers("", 0, ":", 0x10042, 1, "", 0, 0);
    EXPECT_EQ(m_host.m_strStatus, "0:42");
}

// Negative values print as their 32-bit two's complement, and nothing is padded with zeros.
TEST_F(Status, FormatHex) {
    EXPECT_EQ(m_dlg.FormatHex(0), "0");
    EXPECT_EQ(m_dlg.FormatHex(255), "FF");
    EXPECT_EQ(m_dlg.FormatHex(0xABCDEF), "ABCDEF");
    EXPECT_EQ(m_dlg.FormatHex(-2), "FFFFFFFE");
}

TEST_F(Status, ShowStatusReplacesTextAndKeepsLastStatus) {
    m_dlg.m_strLastStatus = "kept";
    m_dlg.ShowStatus("first");
    m_dlg.ShowStatus("second");
    EXPECT_EQ(m_dlg.m_bStatusShown, 1);
    EXPECT_TRUE(m_host.m_bStatusVisible);
    EXPECT_EQ(m_host.m_strStatus, "second");
    EXPECT_EQ(m_dlg.m_strLastStatus, "kept");
}

// The expected maxima follow from halving until the value fits 16 bits: 131072 becomes 65536, then
// 32768. Positions are not scaled with the range but keep their low 16 bits, so 70000 gives 70000
// - 65536 = 4464.
TEST_F(Status, ProgressRangeAndPosition) {
    struct Case {
        DWORD dwMax;
        int nExpected;
    } const ranges[] = {{131072, 32768}, {65535, 65535},       {65536, 32768},
                        {0, 0},          {0xFFFFFFFFu, 65535}, {100, 100}};
    for (const auto& c : ranges) {
        m_dlg.SetProgressRange(c.dwMax);
        EXPECT_EQ(m_host.m_nProgressMin, 0);
        EXPECT_EQ(m_host.m_nProgressMax, c.nExpected) << c.dwMax;
    }
    m_dlg.SetProgressPos(70000);
    EXPECT_EQ(m_host.m_nProgressPos, 4464);
    m_dlg.SetProgressPos(65535);
    EXPECT_EQ(m_host.m_nProgressPos, 65535);
}

} // namespace
