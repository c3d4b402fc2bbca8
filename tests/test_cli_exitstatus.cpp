// zelkor-cli's exit status comes from the engine's outcome, one case per status on the simulator;
// and the front end judges no texts.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A small PIC16F84A program with its configuration word.
const char* const kHex = ":08000000013086000328000016\r\n:02400E00F13F80\r\n:00000001FF\r\n";

TEST(CliExitStatus, EachOutcomeHasItsStatus) {
    const CTempDir dir("zelkor-cliexit");
    ASSERT_TRUE(dir.IsValid());
    const std::string strDir = dir.Path();
    const std::string strHex = strDir + "/a.hex";
    std::ofstream(strHex, std::ios::binary) << kHex;

    struct Case {
        const char* pszWhat;
        std::vector<std::string> args;
        int nExit;
    };
    const std::vector<std::string> sim84 = {"-p", "sim", "-c", "PIC16F84A"};
    auto With = [&](std::vector<std::string> args) {
        args.insert(args.begin(), sim84.begin(), sim84.end());
        return args;
    };
    const Case cases[] = {
        {"done", With({"-f", strHex, "-y", "program"}), 0},
        {"programmer error",
         With({"--sim-error-on-chunk", "1", "--sim-error-code", "25", "-y", "-f", strHex, "program"}), 1},
        {"bad HEX file", With({"-f", strDir + "/missing.hex", "verify"}), 1},
        {"seating", With({"--sim-not-seated", "read"}), 1},
        {"done with exceptions", With({"--sim-weak-max", "0x2", "-y", "-f", strHex, "program"}), 1},
        {"checksum passed over", With({"--sim-bad-checksum", "read"}), 1},
        {"usage error", With({"--no-such-option", "read"}), 2},
        {"refused", {"-p", "sim", "-c", "PIC16F74", "-y", "erase-pm"}, 2},
        {"port does not open", {"-p", "/nonexistent/zelkor", "-c", "PIC16F84A", "-y", "read"}, 3},
        {"programmer silent", With({"--sim-silent-from", "1", "-y", "erase-cfg"}), 4},
        {"confirmation cancelled", With({"-f", strHex, "program"}), 5},
        {"PIC18F erase without an area", {"-p", "sim", "-c", "PIC18F452", "-y", "erase-pm"}, 5},
    };
    for (const Case& c : cases) {
        const CCliResult r = RunZelkorCli(c.args, strDir);
        EXPECT_EQ(r.nExit, c.nExit) << c.pszWhat << "\n" << r.strOut << r.strErr;
    }
}

// The front end decides from the outcome alone: none of its sources holds a Russian text to
// compare with.
TEST(CliExitStatus, FrontEndHoldsNoUserTexts) {
    const std::filesystem::path cliDir = std::filesystem::path(ZELKOR_FIXTURES) / ".." / ".." / "cli";
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cliDir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string strText{std::istreambuf_iterator<char>(in), {}};
        ++nFiles;
        // Cyrillic letters in UTF-8 start with 0xD0 or 0xD1.
        EXPECT_EQ(strText.find_first_of("\xD0\xD1"), std::string::npos) << entry.path();
    }
    EXPECT_GT(nFiles, 3);
}

} // namespace
