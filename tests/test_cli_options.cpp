// The command line of zelkor-cli and the console host's boxes and progress bar.
#include "app/ControlIds.h"
#include "cli/ConsoleHost.h"
#include "cli/Options.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks the command-line parser and the console host of zelkor-cli. The parser tests feed
// argument lists to ParseCliOptions and compare either the fields it fills in or the one-line
// error it returns; the larger ones run over tables, where Describe turns the parsed fields into a
// single string to compare. One test runs the real program, to see how a parse error reaches the
// user as text and exit status. The ConsoleHost tests need no terminal: Make builds a host on
// three temporary files, the test drives it with calls and prepared input, and Contents reads back
// what was written.
TEST(CliOptions, AcceptsTheDocumentedForms) {
    CCliOptions o;
    std::string strError;
    // The chip name is given in lower case with trailing blanks, so this also checks that both are
    // ignored when the name is looked up.
    ASSERT_TRUE(ParseCliOptions({"-p", "COM2", "--chip", "pic16f84a  ", "--vdd=min", "-f", "a.hex", "-y",
                                 "--erase-options", "boot,2,8", "--spi-status=wpen,bp0", "--trace", "t.txt",
                                 "erase-pm"},
                                o, strError))
        << strError;
    EXPECT_EQ(o.command, ECliCommand::kOperation);
    EXPECT_TRUE(o.IsOperation(EOperation::kErasePM));
    EXPECT_EQ(o.strPort, "COM2");
    EXPECT_EQ(o.nChip, 84);
    // The index counts in the order max, +5V, min, so min is 2.
    EXPECT_EQ(o.nVddIndex, 2);
    EXPECT_EQ(o.strHexPath, "a.hex");
    // The answer field holds 1 for -y and 2 for -n, as the table of usual forms below shows.
    EXPECT_EQ(o.nAnswer, 1);
    // Slot 0 is boot and slot n is panel n, so "boot,2,8" sets slots 0, 2 and 8 and leaves the
    // other six at 0.
    const int expectedFlags[9] = {1, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(o.eraseFlags[i], expectedFlags[i]) << i;
    EXPECT_EQ(o.bWpen, 1);
    // bp1 was not in the --spi-status list, and a status bit left out of the list comes out as 0.
    EXPECT_EQ(o.bBp1, 0);
    EXPECT_EQ(o.bBp0, 1);
    EXPECT_EQ(o.strTracePath, "t.txt");

    CCliOptions index;
    ASSERT_TRUE(ParseCliOptions({"chips", "-c", "169"}, index, strError)) << strError;
    // A plain number is taken as the chip's index. 169 is accepted here and 170 is refused in the
    // next test, so both tests need a change when the list of chips grows.
    EXPECT_EQ(index.nChip, 169);
    EXPECT_EQ(index.command, ECliCommand::kChips); // chips opens no port and needs none

    CCliOptions sim;
    ASSERT_TRUE(
        ParseCliOptions({"--port", "sim", "--sim-stuck", "0x10,32", "--sim-firmware", "2", "--sim-garbage",
                         "0.25,7", "--sim-program-us", "40", "--sim-state", "s.hex", "read"},
                        sim, strError))
        << strError;
    // Cell addresses may be hexadecimal or decimal in the same list: 0x10 is cell 16, and 32 is
    // read as decimal.
    EXPECT_EQ(sim.simFaults.stuckCells, (std::set<uint32_t>{0x10, 32}));
    EXPECT_EQ(sim.simFaults.byFirmwareCode, 2);
    EXPECT_DOUBLE_EQ(sim.simFaults.dGarbageRate, 0.25);
    EXPECT_EQ(sim.simFaults.nGarbageSeed, 7u);
    EXPECT_EQ(sim.nSimProgramMicros, 40);
    EXPECT_EQ(sim.strSimState, "s.hex");
}

TEST(CliOptions, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        const char* pszMessage;
    };
    // Where a case is about something other than the port, it either gives one or uses chips,
    // which needs none; otherwise the missing port could be reported in place of the problem under
    // test.
    const Case cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"-p", "COM1", "read", "verify"}, "one command only: 'read' and 'verify'"},
        {{"--bogus", "chips"}, "unknown option '--bogus'"},
        {{"-x", "chips"}, "unknown option '-x'"},
        {{"read"}, "read needs a port"},
        {{"-p", "COM1", "-c", "PIC99X", "read"}, "unknown chip 'PIC99X'"},
        {{"-p", "COM1", "-c", "170", "read"}, "unknown chip '170'"},
        {{"-p", "COM1", "read", "--chip"}, "option '--chip' needs a value"},
        {{"-p", "COM1", "verify", "-f"}, "option '-f' needs a value"},
        {{"-p", "COM1", "--vdd", "5V", "read"}, "'5V' is not one of max, +5V, min"},
        {{"-p", "COM1", "-y", "-n", "erase-pm"}, "--yes and --no exclude each other"},
        {{"-p", "COM1", "--erase-options", "boot,9", "erase-pm"}, "'9' is not boot or a panel 1 to 8"},
        {{"-p", "COM1", "--spi-status", "wel", "program"}, "'wel' is not wpen, bp1 or bp0"},
        {{"-p", "COM1", "--sim-wrong-sum", "read"}, "need --port sim"},
        {{"-p", "sim", "--sim-silent-from", "ten", "read"}, "'ten' is not a number"},
        {{"-p", "sim", "--sim-garbage", "2", "read"}, "'2' is not a rate from 0 to 1"},
        {{"--yes=1", "chips"}, "option '--yes' takes no value"},
    };
    for (const Case& c : cases) {
        CCliOptions o;
        std::string strError;
        EXPECT_FALSE(ParseCliOptions(c.args, o, strError)) << c.pszMessage;
        // The message may stand anywhere in the error, so the text around it can change without
        // breaking this table.
        EXPECT_NE(strError.find(c.pszMessage), std::string::npos) << strError;
        // The program prints the error between its own name and a hint on a single line, so a line
        // break inside it would split that line.
        EXPECT_EQ(strError.find('\n'), std::string::npos) << strError;
    }
}

// The fields a command line sets, in a line: the command, then each field that differs from its
// default.
std::string Describe(const CCliOptions& o) {
    // Comparing with a default-constructed object keeps the expected strings short and free of the
    // default values themselves.
    const CCliOptions defaults;
    std::string str = o.strCommand.empty() ? "-" : o.strCommand;
    // The text is built before the call even when the field is then left out, so building it must
    // work for default values too.
    auto field = [&](bool bSet, const std::string& strField) {
        if (bSet)
            str += " " + strField;
    };
    // The order of these calls is the order of the words in the expected strings: "-yvc84 -p sim
    // blank" gives "blank port=sim chip=84 verbosity=1 answer=1" whatever order the options were
    // typed in. A new field goes in at the place where the tables expect it.
    field(o.strPort != defaults.strPort, "port=" + o.strPort);
    field(o.nChip != defaults.nChip, "chip=" + std::to_string(o.nChip));
    field(o.strHexPath != defaults.strHexPath, "hex=" + o.strHexPath);
    field(o.nVerbosity != defaults.nVerbosity, "verbosity=" + std::to_string(o.nVerbosity));
    field(o.nAnswer != defaults.nAnswer, "answer=" + std::to_string(o.nAnswer));
    field(o.strSettingsPath != defaults.strSettingsPath, "settings=" + o.strSettingsPath);
    field(o.bNoSettings, "no-settings");
    field(o.strPattern != defaults.strPattern, "pattern=" + o.strPattern);
    field(o.bHelp, "help");
    // These keep the order in which they were given, since the command's own parser depends on it.
    for (const std::string& strArg : o.ownArgs)
        str += " own:" + strArg;
    return str;
}

TEST(CliOptions, CommandLinesInTheUsualForms) {
    struct Case {
        std::vector<std::string> args;
        const char* pszParsed;
    };
    // In "-yvc84", y sets the answer to 1, v raises the verbosity to 1, and c takes the remaining
    // "84" as its value. "-qv" gives verbosity 1 and not 0: the -v does not merely add one to the
    // -1 that -q sets.
    const Case cases[] = {
        // Short options bundle; one with a value ends the bundle and takes its rest or the next argument.
        {{"-qv", "-p", "COM1", "read"}, "read port=COM1 verbosity=1"},
        {{"-vv", "-pCOM2", "read"}, "read port=COM2 verbosity=2"},
        {{"-yvc84", "-p", "sim", "blank"}, "blank port=sim chip=84 verbosity=1 answer=1"},
        {{"-nc", "PIC16F84A", "-p", "sim", "blank"}, "blank port=sim chip=84 answer=2"},
        // --opt=value, and options after the command.
        {{"--chip=16f84a", "--port=COM3", "verify"}, "verify port=COM3 chip=84"},
        {{"read", "-p", "COM1", "-q"}, "read port=COM1 verbosity=-1"},
        // A value is taken whatever it looks like.
        {{"-f", "--chip", "-p", "COM1", "verify"}, "verify port=COM1 hex=--chip"},
        {{"-f", "-q", "-p", "COM1", "verify"}, "verify port=COM1 hex=-q"},
        // Unambiguous prefixes of long options; a whole name wins over the longer names it begins.
        {{"--set", "my.ini", "--verb", "-p", "COM1", "read"}, "read port=COM1 verbosity=1 settings=my.ini"},
        {{"--set=my.ini", "chips"}, "chips settings=my.ini"},
        {{"--no-s", "chips"}, "chips no-settings"},
        {{"--no", "-p", "COM1", "erase-pm"}, "erase-pm port=COM1 answer=2"},
        // -- ends the options: what follows is an argument even if it starts with a dash.
        {{"chips", "--", "-16F"}, "chips pattern=-16F"},
        {{"-p", "COM1", "--", "read"}, "read port=COM1"},
        {{"--", "chips", "--help"}, "chips pattern=--help"},
        {{"chips", "--hel"}, "chips help"},
    };
    for (const Case& c : cases) {
        CCliOptions o;
        std::string strError;
        EXPECT_TRUE(ParseCliOptions(c.args, o, strError)) << c.pszParsed << ": " << strError;
        // Comparing the whole line also catches a field that was set by mistake, because it would
        // add a word. Fields that Describe leaves out, such as the supply voltage or the
        // simulator's faults, are not covered here.
        EXPECT_EQ(Describe(o), c.pszParsed);
    }
}

TEST(CliOptions, SpellingErrorsNameTheOptionAsTyped) {
    struct Case {
        std::vector<std::string> args;
        const char* pszMessage;
    };
    // Most messages repeat the option as typed, such as '--chi' for --chip, but a value given to
    // an option that takes none is reported under the full name: "--qu=1" names '--quiet'. The
    // list of candidates for "--s" follows a fixed order that is not alphabetical, so a new option
    // beginning with --s may change the expected text.
    const Case cases[] = {
        {{"--s", "x", "chips"},
         "option '--s' is ambiguous: --skip-blank --spi-status --settings --save-settings --sim-state"},
        {{"--h", "chips"}, "option '--h' is ambiguous: --hex --help"},
        {{"--foo", "chips"}, "unknown option '--foo'"},
        {{"--foo=1", "chips"}, "unknown option '--foo'"},
        {{"-qx", "chips"}, "unknown option '-x'"},
        {{"chips", "-c"}, "option '-c' needs a value"},
        {{"chips", "-yc"}, "option '-c' needs a value"},
        {{"chips", "--chi"}, "option '--chi' needs a value"},
        {{"--qu=1", "chips"}, "option '--quiet' takes no value"},
        {{"chips", "a", "b"}, "chips: unexpected argument 'b'"},
        {{"--", "-x"}, "unknown command '-x'"},
        {{"-p", "COM1", "--c=PIC99X", "read"}, "unknown chip 'PIC99X'"},
        {{"--hex=", "-p", "COM1", "verify"}, "option '--hex' needs a HEX file name"},
    };
    for (const Case& c : cases) {
        CCliOptions o;
        std::string strError;
        EXPECT_FALSE(ParseCliOptions(c.args, o, strError)) << c.pszMessage;
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this asks whether the error begins with the message. What follows is free, which lets
        // the list of candidates for "--s" go on with the other --sim options.
        EXPECT_EQ(strError.rfind(c.pszMessage, 0), 0u) << strError;
    }
}

// A command that parses its own arguments gets all of them as given, options of the front end
// and "--" included; the options before it are the front end's.
TEST(CliOptions, CommandWithItsOwnParserTakesTheRest) {
    // The test adds a made-up command to its own copy of the command table, so it does not depend
    // on what any real command does with its arguments.
    std::vector<CCliCommandDef> commands = CliCommands();
    commands.push_back({"script", ECliCommand::kNone, "", false, true, nullptr});
    CCliOptions o;
    std::string strError;
    ASSERT_TRUE(ParseCliOptions({"-q", "script", "-v", "--set", "--", "x", "--bogus"}, commands, o, strError))
        << strError;
    // "--set" is neither completed to --settings nor given "--" as its value, and "--bogus" raises
    // no error: after the command's name nothing is interpreted.
    EXPECT_EQ(Describe(o), "script verbosity=-1 own:-v own:--set own:-- own:x own:--bogus");
    CCliOptions bare;
    ASSERT_TRUE(ParseCliOptions({"--", "script", "-q"}, commands, bare, strError)) << strError;
    // The "--" before the command is consumed by the front end, while the -q after it goes to the
    // command, so the verbosity keeps its default and does not appear.
    EXPECT_EQ(Describe(bare), "script own:-q");
}

// From outside: a usage error is one line on standard error that points at --help, and exit 2.
TEST(CliOptions, UsageErrorPointsAtTheHelp) {
    const CTempDir dir("zelkor-cliopt");
    ASSERT_TRUE(dir.IsValid());
    // The program runs in the temporary directory, which keeps it away from files in the directory
    // the tests were started from.
    CCliResult r = RunZelkorCli({"chips", "--foo"}, dir.Path());
    EXPECT_EQ(r.nExit, 2);
    EXPECT_EQ(r.strErr, "zelkor-cli: unknown option '--foo'; try 'zelkor-cli --help'\n");
    EXPECT_EQ(r.strOut, "");
    // The same spellings as in the tables, now through the whole program: a shortened option, then
    // "--", then the command with its pattern.
    r = RunZelkorCli({"--no-s", "--", "chips", "16F84A"}, dir.Path());
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(SplitLines(r.strOut).size(), 2u) << r.strOut;
}

// The console host writing into temporary files.
class ConsoleHost : public ::testing::Test {
protected:
    // Closes the files but leaves the pointers as they are, so a test that calls this itself must
    // call Make again before it ends, or the files would be closed twice.
    void TearDown() override {
        for (std::FILE* p : {m_pOut, m_pErr, m_pIn})
            if (p)
                std::fclose(p);
    }
    // The input is written first and the file rewound, so the host reads it from its beginning as
    // if it were typed. The returned reference is valid until the next call of Make, which
    // replaces the host.
    CConsoleHost& Make(bool bInteractive, bool bProgressBar, const std::string& strInput = "") {
        m_pOut = std::tmpfile();
        m_pErr = std::tmpfile();
        m_pIn = std::tmpfile();
        std::fputs(strInput.c_str(), m_pIn);
        std::rewind(m_pIn);
        m_pHost = std::make_unique<CConsoleHost>(m_pOut, m_pErr, m_pIn, bInteractive, bProgressBar);
        return *m_pHost;
    }
    // Flushing and rewinding are needed when a stream changes from writing to reading; without
    // them the text just written could be missed.
    static std::string Contents(std::FILE* p) {
        std::fflush(p);
        std::rewind(p);
        std::string str;
        char sz[256];
        size_t n;
        // Appending by count keeps a last, partly filled block exact, since the buffer has no
        // terminating zero.
        while ((n = std::fread(sz, 1, sizeof sz, p)) > 0)
            str.append(sz, n);
        return str;
    }
    std::FILE* m_pOut = nullptr;
    std::FILE* m_pErr = nullptr;
    std::FILE* m_pIn = nullptr;
    std::unique_ptr<CConsoleHost> m_pHost;
};

TEST_F(ConsoleHost, WithoutATerminalBoxesTakeTheirDefaultButton) {
    // The input holds "ok", yet the first box must return Cancel: without a terminal the host
    // takes the default and does not read an answer.
    CConsoleHost& host = Make(false, false, "ok\n");
    EXPECT_EQ(host.ShowMessageBox("Стереть?", kBoxOkCancel | kBoxDefButton2), kAnswerCancel);
    EXPECT_EQ(host.ShowMessageBox("Сумма?", kBoxOkCancel), kAnswerOk);
    EXPECT_EQ(host.ShowMessageBox("Готово.", kBoxOk), kAnswerOk);
    // A text without a line break at its end gets one, and a text that already has one gets no
    // second.
    host.ShowStatusText("Чтение.");
    host.ShowStatusText("a\nb\n");
    EXPECT_EQ(Contents(m_pOut), "Стереть?\n[OK] [Cancel*] -> Cancel\n"
                                "Сумма?\n[OK*] [Cancel] -> OK\n"
                                "Готово.\n[OK*] -> OK\n"
                                "Чтение.\n"
                                "a\nb\n");
}

TEST_F(ConsoleHost, YesAndNoAnswerEveryQuestion) {
    // The host is interactive and has input waiting, so the answers below show that the policy
    // comes before both the question and the default button.
    CConsoleHost& host = Make(true, false, "c\nc\n");
    host.m_policy = CConsoleHost::kYes;
    EXPECT_EQ(host.ShowMessageBox("q", kBoxOkCancel | kBoxDefButton2), kAnswerOk);
    host.m_policy = CConsoleHost::kNo;
    EXPECT_EQ(host.ShowMessageBox("q", kBoxOkCancel), kAnswerCancel);
    // A box with OK alone has no Cancel to choose, so it returns OK even under kNo.
    EXPECT_EQ(host.ShowMessageBox("done", kBoxOk), kAnswerOk);
}

TEST_F(ConsoleHost, OnATerminalBoxesAsk) {
    // The lines are used up in order: "ok" by the first box, "maybe" and "cancel" by the second,
    // the empty line by the third, and nothing is left for the fourth.
    CConsoleHost& host = Make(true, false, "ok\nmaybe\ncancel\n\n");
    EXPECT_EQ(host.ShowMessageBox("one", kBoxOkCancel | kBoxDefButton2), kAnswerOk);
    EXPECT_EQ(host.ShowMessageBox("two", kBoxOkCancel), kAnswerCancel); // "maybe" is asked again
    EXPECT_EQ(host.ShowMessageBox("three", kBoxOkCancel | kBoxDefButton2),
              kAnswerCancel);                                        // empty line: default
    EXPECT_EQ(host.ShowMessageBox("four", kBoxOkCancel), kAnswerOk); // end of input: default
    EXPECT_EQ(host.ShowMessageBox("five", kBoxOk), kAnswerOk);       // OK alone asks nothing
    const std::string strOut = Contents(m_pOut);
    // The buttons appear three times: once with the question for "maybe", once with the question
    // for "cancel", and once with the result. The repeats share a line because the line break a
    // user types is echoed by the terminal and does not reach this file.
    EXPECT_NE(
        strOut.find("two\n[OK*] [Cancel] ok/cancel? [OK*] [Cancel] ok/cancel? [OK*] [Cancel] -> Cancel\n"),
        std::string::npos)
        << strOut;
    EXPECT_NE(strOut.find("five\n[OK*] -> OK\n"), std::string::npos) << strOut;
}

TEST_F(ConsoleHost, ProgressGoesToStandardErrorOnlyWhenItIsATerminal) {
    CConsoleHost& quiet = Make(false, false);
    quiet.SetProgressRange(0, 200);
    quiet.SetProgressPos(100);
    EXPECT_EQ(Contents(m_pErr), "");
    // Closes the first host's files before Make overwrites the pointers to them.
    TearDown();

    CConsoleHost& bar = Make(false, true);
    bar.SetProgressRange(0, 200);
    // With a range of 200 there are two positions to a percent, so 201 calls must yield at most
    // 100 drawings. Position 100 is the 50% looked for below.
    for (int nPos = 0; nPos <= 200; ++nPos)
        bar.SetProgressPos(nPos);
    bar.ShowStatusText("Чтение завершено.");
    const std::string strErr = Contents(m_pErr);
    EXPECT_NE(strErr.find(" 50%"), std::string::npos);
    EXPECT_NE(strErr.find("100%"), std::string::npos);
    // One drawing per percent, not per call, and the line is cleared before a text.
    EXPECT_LE(std::count(strErr.begin(), strErr.end(), '%'), 100);
    // This sequence returns to the start of the line and erases to its end, so no rest of the bar
    // remains beside the text.
    EXPECT_NE(strErr.find("\r\033[K"), std::string::npos);
    EXPECT_EQ(Contents(m_pOut), "Чтение завершено.\n");
}

TEST_F(ConsoleHost, EraseButtonsStartDisabledAndCombosKeepTheirRange) {
    CConsoleHost& host = Make(false, false);
    EXPECT_FALSE(host.IsControlEnabled(IDC_ERSPM));
    EXPECT_FALSE(host.IsControlEnabled(IDC_ERSDM));
    EXPECT_FALSE(host.IsControlEnabled(IDC_ERSCFG));
    EXPECT_TRUE(host.IsControlEnabled(IDC_READ));
    host.SetComboSel(IDC_CHIP_COMBO, 169);
    EXPECT_EQ(host.GetComboSel(IDC_CHIP_COMBO), 169);
    // A selection outside the list clears the choice to -1; the 169 set before is not kept.
    host.SetComboSel(IDC_CHIP_COMBO, 495);
    EXPECT_EQ(host.GetComboSel(IDC_CHIP_COMBO), -1);
    host.SetComboSel(IDC_VDD_COMBO, 2);
    EXPECT_EQ(host.GetComboSel(IDC_VDD_COMBO), 2);
}

} // namespace
