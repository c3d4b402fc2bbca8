/*
 * Checks what the dialog sets up and leaves behind during construction, OnInitDialog and
 * OnDestroy. The constructor takes m_szAppDir from the process's current directory, so two tests
 * switch that directory around a local dialog and restore it before checking results. The other
 * two use the fixture's dialog and look at the state that is reset, saved or disabled.
 */
#include "support/AppFixture.h"

#include <filesystem>
#include <unistd.h>

namespace {

using Startup = CAppDirTest;

TEST_F(Startup, ConstructorTakesCurrentDirectoryOfAnyLength) {
    // Far beyond the 255 characters a fixed buffer would allow.
    std::filesystem::path deep = m_dir;
    // Twelve names of 40 characters add 492 characters with their separators, while each single
    // name stays within the usual limit of 255.
    for (int i = 0; i < 12; ++i)
        deep /= std::string(40, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(deep);
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    std::filesystem::current_path(old);
    EXPECT_EQ(dlg.m_szAppDir, deep.string());
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(Startup, ConstructorReportsDirectoryThatCannotBeDetermined) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not remove a directory that is a process's current directory";
#endif
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path gone = m_dir / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    // On POSIX the process stays in the removed directory, which no longer has a path, so asking
    // for the current one fails.
    std::filesystem::remove(gone);
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    std::filesystem::current_path(old);
    EXPECT_EQ(dlg.m_szAppDir, "");
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].strText,
              "Не определяется директория процесса. Полный путь файла Zelkor.exe не должен "
              "превышать 255 символов. ");
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
}

TEST_F(Startup, InitDialogWithoutComOne) {
    // These three start with values unlike the expected ones, so the checks below prove that
    // OnInitDialog set them.
    m_dlg.m_nReplyTimeoutMs = 60000;
    m_dlg.m_nChipIndex = 3;
    m_dlg.m_nCfgRecordPos = 9;
    EXPECT_EQ(m_dlg.OnInitDialog(), TRUE);
    EXPECT_EQ(m_dlg.m_nReplyTimeoutMs, 3000u);
    EXPECT_TRUE(m_host.m_checks[IDC_COM1]);
    EXPECT_EQ(m_dlg.m_nChipIndex, 0xFFFF);
    EXPECT_EQ(m_dlg.m_nCfgRecordPos, 0);
    EXPECT_EQ(m_dlg.m_bPortOpen, 0);
    EXPECT_EQ(m_host.m_strTitle, "Программатор  Зелкор");
    for (int nId : {IDC_VDD_COMBO, IDC_CHIP_COMBO, IDC_HEX_EDIT, IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG})
        EXPECT_FALSE(m_host.IsControlEnabled(nId)) << nId;
    // The chip index is set to "none" before COM1 is tried, so nothing is saved.
    EXPECT_EQ(ReadIni(), "");
}

TEST_F(Startup, DestroySavesSettingsAndStops) {
    m_dlg.m_nChipIndex = 42;
    m_host.m_texts[IDC_HEX_EDIT] = "a.hex";
    // Set by hand without a real port, so that the 0 below shows a change made by OnDestroy.
    m_dlg.m_bPortOpen = 1;
    m_dlg.OnDestroy();
    EXPECT_EQ(ReadIni(), "ptype=042\r\nhex_pass=a.hex");
    EXPECT_EQ(m_dlg.m_bPortOpen, 0);
    EXPECT_FALSE(m_host.IsControlEnabled(IDC_CHIP_COMBO));
}

} // namespace
