/*
 * Tests how the HEX path edit is filled and opened, and how the platform code finds an editor for
 * the file. The first group puts a recording function in place of the dialog's editor starter, so
 * the scripted host and g_editorCalls show what a handler did. The second group calls
 * StartTextEditor and StartDetached for real, with PATH cut down to a folder of shell scripts
 * written by the tests. Those scripts leave their results in files, which the tests wait for
 * because the tools run as separate processes.
 */
#include "platform/Process.h"
#include "support/AppFixture.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- the HEX path edit and the "Откр" button, with the editor replaced ----

std::vector<std::string> g_editorCalls;
// m_pfnStartEditor is a plain function pointer and carries no state, so the calls are kept in a
// global. Returning true tells the dialog that an editor started.
bool RecordEditor(const std::string& strPath) {
    g_editorCalls.push_back(strPath);
    return true;
}

class HexChoice : public CAppDirTest {
protected:
    void SetUp() override {
        CAppDirTest::SetUp();
        // The global outlives the fixture: without this, calls of an earlier test would be counted
        // here.
        g_editorCalls.clear();
        m_dlg.m_pfnStartEditor = &RecordEditor;
    }
};

// A host that is no window opens no editor: the report of a read and the HEX file stay closed.
TEST_F(HexChoice, NoEditorStartsUnlessTheHostIsAWindow) {
    CScriptedHost host;
    // A dialog of its own, because SetUp has already put RecordEditor into the fixture's m_dlg.
    CZelkorDlg dlg(&host);
    EXPECT_EQ(dlg.m_pfnStartEditor, nullptr);
    EXPECT_FALSE(host.OpensEditor());
    host.m_texts[IDC_HEX_EDIT] = "/nonexistent/zelkor-no-editor.hex";
    dlg.OnOpenHex(); // would start a real editor if it chose one
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(HexChoice, ChosenPathReplacesWholeTextOfDisabledEdit) {
    m_host.m_texts[IDC_HEX_EDIT] = "/a/much/longer/old/path/to/some/file.hex";
    m_host.m_enabled[IDC_HEX_EDIT] = false;
    m_host.m_strChooseFileAnswer = "/tmp/n.hex";
    m_dlg.OnChooseHex();
    EXPECT_EQ(m_host.m_strLastFilterText, "HEX файлы (*.hex)");
    EXPECT_EQ(m_host.m_strLastPattern, "*.hex");
    EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "/tmp/n.hex");
    // Choosing a file only fills the edit; the editor is left to OnOpenHex.
    EXPECT_TRUE(g_editorCalls.empty());
}

TEST_F(HexChoice, CancelledDialogChangesNothing) {
    m_host.m_texts[IDC_HEX_EDIT] = "old.hex";
    m_host.m_strChooseFileAnswer = "";
    m_dlg.OnChooseHex();
    EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "old.hex");
}

TEST_F(HexChoice, ChosenPathWithLineBreakIsRefusedInTheStatusArea) {
    m_host.m_texts[IDC_HEX_EDIT] = "old.hex";
    // One path for each break character, LF and CR. Either one ends a value in the settings file,
    // so such a path could not be read back whole from hex_pass.
    for (const char* pszPath : {"/tmp/new\nline.hex", "/tmp/cr\r.hex"}) {
        m_host.m_statusTexts.clear();
        m_host.m_strChooseFileAnswer = pszPath;
        m_dlg.OnChooseHex();
        EXPECT_EQ(m_host.m_texts[IDC_HEX_EDIT], "old.hex");
        EXPECT_EQ(m_host.m_statusTexts,
                  std::vector<std::string>{"В имени HEX файла есть перевод строки. Переименуйте файл."});
        EXPECT_TRUE(m_host.m_boxes.empty());
    }
}

TEST_F(HexChoice, OpenWithEmptyEditAsksForName) {
    m_host.m_texts[IDC_HEX_EDIT] = "";
    m_dlg.OnOpenHex();
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    EXPECT_EQ(m_host.m_boxes[0].strText, "Задайте полное имя HEX файла. ");
    EXPECT_EQ(m_host.m_boxes[0].nType, kBoxOk);
    EXPECT_TRUE(g_editorCalls.empty());
}

// The handler does not check that the file exists, and the blanks in the path do not split it: the
// starter gets the one string.
TEST_F(HexChoice, OpenPassesPathAsTypedEvenIfMissing) {
    m_host.m_texts[IDC_HEX_EDIT] = "/home/u/my projects/does not exist.hex";
    m_dlg.OnOpenHex();
    EXPECT_EQ(g_editorCalls, std::vector<std::string>{"/home/u/my projects/does not exist.hex"});
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(HexChoice, ChosenPathIsSavedAtClose) {
    m_host.m_strChooseFileAnswer = "/tmp/chosen.hex";
    m_dlg.OnChooseHex();
    m_dlg.OnDestroy();
    EXPECT_EQ(ReadIni(), "hex_pass=/tmp/chosen.hex");
}

// ---- the platform's editor starter, with fake desktop tools on PATH ----

class EditorStarter : public CAppDirTest {
protected:
    // Leaves the starter nothing of the machine's own desktop: PATH holds only the fake tools, and
    // XDG_DATA_DIRS names a folder that is not created, so only desktop files written under
    // data/applications can be found.
    void SetUp() override {
        CAppDirTest::SetUp();
        const char* pszPath = std::getenv("PATH");
        m_strOldPath = pszPath ? pszPath : "";
        std::filesystem::create_directories(m_dir / "bin");
        std::filesystem::create_directories(m_dir / "data" / "applications");
        setenv("PATH", (m_dir / "bin").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_dir / "nodata").c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so later tests would otherwise look for
        // their programs in a removed folder.
        setenv("PATH", m_strOldPath.c_str(), 1);
        CAppDirTest::TearDown();
    }

    // A tool that writes its arguments, one per line, to <dir>/<name>.args.
    void FakeRecorder(const std::string& strName) {
        std::string strOut = (m_dir / (strName + ".args")).string();
        // The list is written under another name and then renamed, so the file ArgsOf waits for is
        // complete as soon as it exists. mv needs its full path because PATH no longer reaches
        // /bin; printf is built into the shell.
        FakeScript(strName, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + strOut +
                                ".tmp'\n/bin/mv '" + strOut + ".tmp' '" + strOut + "'\n");
    }
    void FakeScript(const std::string& strName, const std::string& strBody) {
        std::filesystem::path file = m_dir / "bin" / strName;
        std::ofstream(file) << "#!/bin/sh\n" << strBody;
        chmod(file.c_str(), 0755);
    }
    // The arguments a fake tool was started with, waiting for it a little.
    std::vector<std::string> ArgsOf(const std::string& strName) {
        std::filesystem::path file = m_dir / (strName + ".args");
        // Up to 500 waits of 10 ms, about 5 s. A tool that never ran leaves no file, and the empty
        // list returned then fails the caller's comparison.
        for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> args;
        std::ifstream in(file);
        for (std::string strLine; std::getline(in, strLine);)
            args.push_back(strLine);
        return args;
    }

    std::string m_strOldPath;
};

TEST_F(EditorStarter, LaunchesDefaultTextApplicationWithPathAsOneArgument) {
    // Answers only this exact query, so a starter that asked for anything else would get no
    // desktop id and not reach gio with the right file.
    FakeScript("xdg-mime", "[ \"$*\" = 'query default text/plain' ] && echo fake-edit.desktop\n");
    std::ofstream(m_dir / "data" / "applications" / "fake-edit.desktop") << "[Desktop Entry]\n";
    FakeRecorder("gio");
    // The blanks, the semicolon and $(x) would be split or expanded if the path went through a
    // shell; it has to arrive as a single argument.
    const std::string strPath = (m_dir / "dir with blank" / "a b;$(x).hex").string();
    EXPECT_TRUE(StartTextEditor(strPath));
    EXPECT_EQ(ArgsOf("gio"),
              (std::vector<std::string>{
                  "launch", (m_dir / "data" / "applications" / "fake-edit.desktop").string(), strPath}));
}

TEST_F(EditorStarter, UsesGtkLaunchWhenDesktopFileNotFound) {
    // The id is known but no fake-edit.desktop is written, so there is no file path to give;
    // gtk-launch takes the id itself.
    FakeScript("xdg-mime", "echo fake-edit.desktop\n");
    FakeRecorder("gtk-launch");
    EXPECT_TRUE(StartTextEditor("/x/y.hex"));
    EXPECT_EQ(ArgsOf("gtk-launch"), (std::vector<std::string>{"fake-edit.desktop", "/x/y.hex"}));
}

TEST_F(EditorStarter, FallsBackToXdgOpenAndMakesRelativePathAbsolute) {
    // An answer that is no desktop id is not used; a path that looks like an option is made absolute.
    FakeScript("xdg-mime", "echo '--evil; rm -rf /'\n");
    FakeRecorder("gio");
    FakeRecorder("xdg-open");
    EXPECT_TRUE(StartTextEditor("-x.hex"));
    EXPECT_EQ(ArgsOf("xdg-open"),
              std::vector<std::string>{(std::filesystem::current_path() / "-x.hex").string()});
    // gio is there to be found, so its missing record shows that the bad answer was dropped before
    // any launch by desktop id.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "gio.args"));
}

// The bin folder is empty here, so none of the launchers can be found on PATH.
TEST_F(EditorStarter, NothingToStartIsFalse) {
    EXPECT_FALSE(StartTextEditor("/x/y.hex"));
}

// A launcher that gives up (no application for the file, no desktop) is no editor started; the
// next one is tried.
TEST_F(EditorStarter, LauncherThatFailsIsNoEditorStarted) {
    FakeScript("xdg-mime", "echo fake-edit.desktop\n");
    FakeScript("gtk-launch", "exit 1\n");
    FakeScript("xdg-open", "exit 3\n");
    EXPECT_FALSE(StartTextEditor("/x/y.hex"));
    FakeRecorder("xdg-open");
    // Only xdg-open has changed, now ending with 0, while gtk-launch still fails. The result turns
    // to true, so it follows the launchers' exit status and not merely whether they could be run.
    EXPECT_TRUE(StartTextEditor("/x/y.hex"));
    EXPECT_EQ(ArgsOf("xdg-open"), std::vector<std::string>{"/x/y.hex"});
}

// The held file stays open across StartDetached. If the child inherited it, ls would list five
// descriptors instead of four: 0, 1, 2, its own for the folder, and this one.
TEST_F(EditorStarter, ChildInheritsNoOpenFiles) {
    int fd = open((m_dir / "held").c_str(), O_CREAT | O_RDWR, 0600); // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 0);
    std::string strOut = (m_dir / "fds").string();
    // As in FakeRecorder, the rename makes the list appear complete, and the full paths are needed
    // because PATH holds only the fake tools.
    FakeScript("list-fds", "/bin/ls /proc/self/fd > '" + strOut + ".tmp'; /bin/mv '" + strOut + ".tmp' '" +
                               strOut + "'\n");
    EXPECT_TRUE(StartDetached({"list-fds"}));
    for (int i = 0; i < 500 && !std::filesystem::exists(strOut); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close(fd);
    std::ifstream in(strOut);
    std::vector<int> fds;
    for (std::string strLine; std::getline(in, strLine);)
        fds.push_back(std::stoi(strLine));
    // 0..2, plus the one ls opened for /proc/self/fd.
    EXPECT_LE(fds.size(), 4u);
}

} // namespace
