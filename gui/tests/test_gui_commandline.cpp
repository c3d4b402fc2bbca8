// The window program's command line: options, the HEX file argument, usage errors; and the file
// argument in the window at start-up, in place of the saved one.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "app/WindowCommandLine.h"
#include "gui/ZelkorApp.h"
#include "support/PtyPair.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Runs a table of argument lists through ParseGuiCommandLine and compares either the options it
// fills or a part of its error text. A second test checks how HexFileArgument turns a path into an
// absolute one. The last test follows a file argument through the real window: a prepared
// Zelkor.ini is read at StartUp, the argument replaces its path, and closing the window writes the
// file back. The ini has to be written before StartUp and read only after the window has closed.
struct CommandLineCase {
    const char* pszName;
    std::vector<std::string> args;
    bool bOk;
    // Compared only when bOk is true; refused rows leave it empty.
    CGuiOptions expected;
    const char* pszError; // a part of the error text
};

// The expected options are filled by position: help, version, simulate, state file, HEX file,
// language, record file. A new field in the middle of CGuiOptions would shift the values of these
// rows.
const CommandLineCase kCases[] = {
    {"Nothing", {}, true, {}, ""},
    {"HexFile", {"blink.hex"}, true, {false, false, false, "", "blink.hex", "", ""}, ""},
    {"SimulateWithStateAndFile",
     {"--simulate", "--sim-state", "s.hex", "a.hex"},
     true,
     {false, false, true, "s.hex", "a.hex", "", ""},
     ""},
    {"StateWithEquals",
     {"--sim-state=s.hex", "--simulate"},
     true,
     {false, false, true, "s.hex", "", "", ""},
     ""},
    {"DashFileAfterDoubleDash", {"--", "-odd.hex"}, true, {false, false, false, "", "-odd.hex", "", ""}, ""},
    {"Help", {"-h"}, true, {true, false, false, "", "", "", ""}, ""},
    {"VersionBeforeABadState",
     {"--version", "--sim-state", "s"},
     true,
     {false, true, false, "s", "", "", ""},
     ""},
    {"TwoFiles", {"a.hex", "b.hex"}, false, {}, "'b.hex'"},
    {"FileWithLineFeed", {"new\nline.hex"}, false, {}, "line break"},
    {"FileWithCarriageReturn", {"--", "a.hex\r"}, false, {}, "line break"},
    {"UnknownOption", {"--simulat"}, false, {}, "'--simulat'"},
    {"StateWithoutSimulate", {"--sim-state", "s.hex"}, false, {}, "--sim-state needs --simulate"},
    {"StateWithoutFile", {"--simulate", "--sim-state"}, false, {}, "needs a file name"},
    {"EmptyState", {"--simulate", "--sim-state="}, false, {}, "needs a file name"},
    {"Language", {"--lang", "en", "a.hex"}, true, {false, false, false, "", "a.hex", "en", ""}, ""},
    {"LanguageWithEquals", {"--lang=ru"}, true, {false, false, false, "", "", "ru", ""}, ""},
    {"UnknownLanguage", {"--lang", "de"}, false, {}, "'de' is not en or ru"},
    {"LanguageWithoutValue", {"--lang"}, false, {}, "needs en or ru"},
    {"Record", {"--record", "s.rec", "--simulate"}, true, {false, false, true, "", "", "", "s.rec"}, ""},
    {"RecordWithoutFile", {"--record="}, false, {}, "needs a file name"},
};

class GuiCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(GuiCommandLine, Parses) {
    const CommandLineCase& c = GetParam();
    CGuiOptions o;
    std::string strError;
    ASSERT_EQ(ParseGuiCommandLine(c.args, o, strError), c.bOk) << strError;
    // After a refusal only the message counts; what the parser left in the options is not
    // compared.
    if (!c.bOk) {
        EXPECT_NE(strError.find(c.pszError), std::string::npos) << strError;
        return;
    }
    EXPECT_EQ(o.bHelp, c.expected.bHelp);
    EXPECT_EQ(o.bVersion, c.expected.bVersion);
    EXPECT_EQ(o.bSimulate, c.expected.bSimulate);
    EXPECT_EQ(o.strSimState, c.expected.strSimState);
    EXPECT_EQ(o.strHexFile, c.expected.strHexFile);
    EXPECT_EQ(o.strLang, c.expected.strLang);
    EXPECT_EQ(o.strRecord, c.expected.strRecord);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, GuiCommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.pszName); });

TEST(GuiHexArgument, RelativePathsAreTakenFromTheCurrentDirectory) {
    char szCwd[4096];
    ASSERT_NE(getcwd(szCwd, sizeof szCwd), nullptr);
    const std::string strCwd = szCwd;
    // With /home/u as the current directory the result is /home/u/blink.hex: the x/.. pair drops
    // out, though the test creates no x.
    EXPECT_EQ(HexFileArgument("x/../blink.hex"), (std::filesystem::path(strCwd) / "blink.hex").string());
    EXPECT_EQ(HexFileArgument("/abs/a.hex"), "/abs/a.hex");
    // An empty argument stays empty and does not turn into the current directory.
    EXPECT_EQ(HexFileArgument(""), "");
}

using GuiHexFileAtStart = CGuiTest;

TEST_F(GuiHexFileAtStart, TakesThePlaceOfTheSavedFileAndIsSaved) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    m_pWindow->Engine().m_mapPortDevices["COM1"] = pty.m_strSlavePath;
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before StartUp.
    std::ofstream(m_dir / "Zelkor.ini", std::ios::binary) << "ptype=084\r\nhex_pass=/saved/old.hex";
    m_pWindow->StartUp("/given/new.hex");
    m_pWindow->Show();
    Pump();
    EXPECT_EQ(m_pWindow->GetControlText(IDC_HEX_EDIT), "/given/new.hex");
    m_pWindow->Close(true);
    Pump();
    EXPECT_TRUE(m_bEnded);
    std::ifstream in(m_dir / "Zelkor.ini", std::ios::binary);
    // The comparison is byte for byte: the ptype line and the missing final line break must
    // survive, and only the path changes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ptype=084\r\nhex_pass=/given/new.hex");
}

} // namespace
