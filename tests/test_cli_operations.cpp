// The one table of operations: zelkor-cli --help, batch --help and the bash completion list the
// same operations, and the outcome names of the log and of the outcome line come from one table.
#include "app/Operations.h"
#include "app/Outcome.h"
#include "cli/Options.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The command names of the "Commands:" section of zelkor-cli --help, in order.
std::vector<std::string> HelpCommands(const std::string& strHelp) {
    std::vector<std::string> names;
    bool bIn = false;
    for (const std::string& strLine : SplitLines(strHelp)) {
        if (strLine == "Commands:") {
            bIn = true;
        } else if (bIn && strLine.empty()) {
            break;
        } else if (bIn && strLine.size() > 2 && strLine[2] != ' ') {
            names.push_back(strLine.substr(2, strLine.find(' ', 2) - 2));
        }
    }
    return names;
}

std::vector<std::string> TableCommands() {
    std::vector<std::string> names;
    for (const CCliCommandDef& def : CliCommands())
        names.push_back(def.pszName);
    return names;
}

TEST(Operations, EveryCommandOfTheTableIsInTheHelpAndTheCompletion) {
    const CTempDir dir("zelkor-ops");
    ASSERT_TRUE(dir.IsValid());
    const CCliResult help = RunZelkorCli({"--help"}, dir.Path());
    ASSERT_EQ(help.nExit, 0);
    const std::vector<std::string> names = HelpCommands(help.strOut);
    EXPECT_EQ(names, TableCommands());
    // Each operation once, with its own help line, as the engine's table has it.
    for (const COperation& row : Operations()) {
        EXPECT_EQ(std::count(names.begin(), names.end(), row.pszName), 1) << row.pszName;
        EXPECT_NE(help.strOut.find(std::string(row.pszName) +
                                   std::string(14 - 2 - std::strlen(row.pszName), ' ') + row.pszHelp),
                  std::string::npos)
            << row.pszName;
    }

    // batch: the operations it may run, named in its help and its refusal.
    const CCliResult batchHelp = RunZelkorCli({"batch", "--help"}, dir.Path());
    ASSERT_EQ(batchHelp.nExit, 0);
    EXPECT_NE(batchHelp.strOut.find("program, verify, blank, erase-pm, erase-dm or erase-cfg"),
              std::string::npos);
    EXPECT_EQ(BatchOperationNames(" or "), "program, verify, blank, erase-pm, erase-dm or erase-cfg");
    const CCliResult refused = RunZelkorCli({"batch", "-p", "sim", "-c", "PIC16F84A", "read"}, dir.Path());
    EXPECT_EQ(refused.nExit, 2);
    EXPECT_EQ(refused.strErr, "zelkor-cli batch: 'read' is not a batch command (program, verify, blank, "
                              "erase-pm, erase-dm, erase-cfg)\n");
    for (const COperation* pRow : BatchOperations())
        EXPECT_NE(pRow->nBatchPlace, 0);

#ifndef _WIN32
    // The completion script offers what --help lists, from the program it completes for.
    const std::filesystem::path script =
        std::filesystem::path(ZELKOR_FIXTURES).parent_path().parent_path() / "resources/cli/zelkor-cli.bash";
    const std::string strBin = std::filesystem::path(ZELKOR_CLI_PATH).parent_path().string();
    const std::string strCommand = "cd '" + dir.Path() + "' && PATH='" + strBin +
                                   "':\"$PATH\" bash -c 'source \"" + script.string() +
                                   "\"; COMP_WORDS=(zelkor-cli \"\"); COMP_CWORD=1; _zelkor_cli; "
                                   "printf \"%s\\n\" \"${COMPREPLY[@]}\"'";
    std::FILE* pPipe = popen(strCommand.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::string strOut;
    char szBuf[256];
    while (std::fgets(szBuf, sizeof szBuf, pPipe))
        strOut += szBuf;
    EXPECT_EQ(pclose(pPipe), 0);
    EXPECT_EQ(SplitLines(strOut), TableCommands());
#endif
}

// batch takes the options of the other commands that a unit's operation uses, with their words.
TEST(Operations, BatchTakesTheOptionsOfTheOtherCommands) {
    const CTempDir dir("zelkor-ops");
    ASSERT_TRUE(dir.IsValid());
    const std::string strHex = dir.Path() + "/blank1.hex";
    std::ofstream(strHex, std::ios::binary) << ":02000000FF3FC0\r\n:00000001FF\r\n";
    const struct {
        std::vector<std::string> args;
        int nExit;
        const char* pszFirstLine; // of standard output, or of standard error for a usage error
    } cases[] = {
        // A cell that reads wrong at Vddmin only: the level given is the level verified at.
        {{"--vdd", "MIN"}, 1, "sim#1: done_with_exceptions: Проверка при Vddmin."},
        {{"--vdd", "+5v"}, 0, "sim#1: passed"},
        {{}, 0, "sim#1: passed"},
        {{"--vdd", "mid"}, 2, "zelkor-cli batch: option '--vdd': 'mid' is not one of max, +5V, min"},
        {{"--erase-options", "9"},
         2,
         "zelkor-cli batch: option '--erase-options': '9' is not boot or a panel 1 to 8"},
        {{"--spi-status", "wp"}, 2, "zelkor-cli batch: option '--spi-status': 'wp' is not wpen, bp1 or bp0"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {
            "batch",    "-p", "sim:weak-min=0",  "-c",   "PIC16F84A",    "-f", strHex,
            "--repeat", "1",  "--erase-options", "boot", "--spi-status", "bp0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("verify");
        const CCliResult r = RunZelkorCli(args, dir.Path());
        EXPECT_EQ(r.nExit, c.nExit) << r.strErr;
        const std::vector<std::string> lines = SplitLines(c.nExit == 2 ? r.strErr : r.strOut);
        ASSERT_FALSE(lines.empty()) << r.strErr;
        EXPECT_EQ(lines.front(), c.pszFirstLine);
    }
}

TEST(Operations, OutcomeNamesComeFromOneTable) {
    const struct {
        EOutcome nOutcome;
        const char* pszName;
        const char* pszWords;
    } cases[] = {
        {EOutcome::kDoneWithExceptions, "done_with_exceptions", "done with exceptions"},
        {EOutcome::kFailed, "failed", "failed"},
        {EOutcome::kNoResponse, "no_response", "failed"},
        {EOutcome::kPortUnavailable, "port_unavailable", "failed"},
        {EOutcome::kCancelled, "cancelled", "cancelled"},
        {EOutcome::kRefused, "refused", "refused"},
        {EOutcome::kDone, "done", "failed"},
        {EOutcome::kNone, "none", "failed"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(OutcomeName(c.nOutcome), c.pszName);
        EXPECT_STREQ(OutcomeWords(c.nOutcome), c.pszWords);
    }
}

std::string SourceFile(const std::string& strPath) {
    const std::filesystem::path root = std::filesystem::path(ZELKOR_FIXTURES).parent_path().parent_path();
    std::ifstream in(root / strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The windows find every operation's button in the layout they share, and its hint in English.
TEST(Operations, EveryOperationHasItsButtonInTheLayoutAndItsHintTranslated) {
    const std::string strLayout = SourceFile("resources/zelkor.xrc");
    const std::string strEnglish = SourceFile("po/en.po");
    ASSERT_FALSE(strLayout.empty());
    ASSERT_FALSE(strEnglish.empty());
    for (const COperation& row : Operations()) {
        if (row.nControlId == 0) {
            // The console's and batch's only: nothing for a window to find.
            EXPECT_EQ(row.pszControlName, nullptr) << row.pszName;
            EXPECT_EQ(row.pszToolTip, nullptr) << row.pszName;
            EXPECT_EQ(row.pfnAllows, nullptr) << row.pszName;
            continue;
        }
        EXPECT_NE(strLayout.find(std::string("name=\"") + row.pszControlName + "\""), std::string::npos)
            << row.pszName;
        EXPECT_NE(strEnglish.find(std::string("msgid \"") + row.pszToolTip + "\""), std::string::npos)
            << row.pszName;
    }
    // The windows' rows are the table's rows that have a button, in its order.
    std::vector<EOperation> withButton;
    for (const COperation& row : Operations())
        if (row.nControlId != 0)
            withButton.push_back(row.op);
    std::vector<EOperation> windowRows;
    for (const COperation& row : WindowOperations())
        windowRows.push_back(row.op);
    EXPECT_EQ(windowRows, withButton);
}

TEST(Operations, RowsAreFoundByNameAndButton) {
    for (const COperation& row : Operations()) {
        EXPECT_EQ(FindOperation(row.pszName), &row);
        EXPECT_EQ(FindOperationByControl(row.nControlId), row.nControlId != 0 ? &row : nullptr);
        EXPECT_EQ(&OperationRow(row.op), &row);
    }
    EXPECT_EQ(FindOperation("chips"), nullptr);
    EXPECT_EQ(FindOperationByControl(0), nullptr);
}

} // namespace
