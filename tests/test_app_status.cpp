#include "app/ZelkorDlg.h"
#include "support/ScriptedHost.h"

#include <gtest/gtest.h>

TEST(Status, ShowStatusWithNumbersComposesHexPieces) {
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    dlg.ShowStatusWithNumbers("a", 0x1F, "b", 0x12345, 1, "c", 0xABC, 1);
    EXPECT_EQ(host.m_strStatus, "a1Fb2345cABC");
    EXPECT_EQ(dlg.m_strLastStatus, "a1Fb2345cABC");
}
