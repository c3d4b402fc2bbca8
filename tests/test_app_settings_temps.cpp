// The temporary files of a settings save: none stays behind when the saving process is killed,
// and those of dead processes are cleared away at the next save.
#include "support/AppFixture.h"

#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using SettingsTemps = CAppDirTest;

std::set<std::string> FileNames(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(SettingsTemps, TemporariesOfDeadProcessesGoAtTheNextSave) {
    const std::string strDead = std::to_string(DeadPid());
    const std::string strLive = std::to_string(getppid());
    const std::set<std::string> kept = {
        "Zelkor.ini.." + strDead + ".0.tmp", // not our pattern
        "Zelkor.ini." + strDead + ".x.tmp",  "Zelkor.ini." + strDead + ".0.tmp~",
        "Zelkor.ini." + strDead + ".tmp",    "Other.ini." + strDead + ".0.tmp",
        "Zelkor.ini." + strLive + ".0.tmp", // its process may still rename it
    };
    const std::set<std::string> removed = {"Zelkor.ini." + strDead + ".0.tmp",
                                           "Zelkor.ini." + strDead + ".4711.tmp"};
    WriteIni("ptype=001");
    for (const std::set<std::string>& names : {kept, removed})
        for (const std::string& strName : names)
            std::ofstream(m_dir / strName) << "x";

    std::string strValue = "002";
    EXPECT_EQ(m_dlg.SettingsValue("ptype", strValue, 1), 1);

    std::set<std::string> expected = kept;
    expected.insert("Zelkor.ini");
    EXPECT_EQ(FileNames(m_dir), expected);
    EXPECT_EQ(ReadIni(), "ptype=002");
}

TEST_F(SettingsTemps, KillsDuringSavesLeaveNoTemporaries) {
    const std::string strShort = "a.hex";
    const std::string strLong = "/home/user/" + std::string(3000, 'p') + "/b.hex";
    WriteIni("ptype=001\r\nhex_pass=" + strShort);
    std::mt19937 rng(12345);
    for (int nKill = 0; nKill < 100; ++nKill) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int n = 0;; ++n) {
                m_dlg.m_nChipIndex = static_cast<WORD>(n % 170);
                m_host.m_texts[IDC_HEX_EDIT] = n % 2 ? strLong : strShort;
                m_dlg.SaveSettings();
            }
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    }

    // A kill between naming a temporary and renaming it can still leave one; this save clears it.
    m_dlg.m_nChipIndex = 5;
    m_host.m_texts[IDC_HEX_EDIT] = strShort;
    m_dlg.SaveSettings();
    EXPECT_EQ(FileNames(m_dir), std::set<std::string>{"Zelkor.ini"});
    EXPECT_EQ(ReadIni(), "ptype=005\r\nhex_pass=" + strShort);
    EXPECT_TRUE(m_host.m_boxes.empty());
}

} // namespace
