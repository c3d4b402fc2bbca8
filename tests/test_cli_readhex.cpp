// zelkor-cli read --format hex on the simulator: the image of a programmed chip programs a blank
// chip of the same kind that then verifies against it and reads back the same image, for one chip
// of every family; and read -o puts the report where it is told.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Proves that a HEX image read from a simulated chip is enough to make an equal chip, and that a
// read leaves just the output file it was asked for. Each step is a separate run of the program,
// so a chip's contents pass from one run to the next through its --sim-state file. In the round
// trip a.sim is the source, b.sim is programmed from the full image and c.sim from the one without
// blank lines. The report test uses one chip and looks at which files exist after a good, a failed
// and a quiet read.
struct RoundTripCase {
    const char* pszChip;
    const char* pszHex; // below tests/fixtures/e2e
    // Options for the programming runs alone, placed before the file and the command; reads and
    // verify do not get them. The list is empty for all the chips below.
    std::vector<std::string> extra;
};

class CliReadHex : public ::testing::TestWithParam<RoundTripCase> {
protected:
    // The state file name selects which simulated chip a run works on, and -y answers the
    // confirmations. The caller's arguments follow the fixed ones and end with the command.
    CCliResult Run(const std::string& strState, std::vector<std::string> args) {
        std::vector<std::string> all = {"--port",           "sim", "--sim-state", m_dir / strState, "-c",
                                        GetParam().pszChip, "-y"};
        all.insert(all.end(), args.begin(), args.end());
        return RunZelkorCli(all, m_dir.Path());
    }
    std::string ReadText(const std::string& strName) {
        // Binary mode keeps the carriage returns, so comparisons of images cover the line ends
        // too.
        std::ifstream in(m_dir / strName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    CTempDir m_dir{"zelkor-readhex"};
};

TEST_P(CliReadHex, ImageProgramsAChipThatVerifiesAndReadsTheSame) {
    const RoundTripCase& c = GetParam();
    std::vector<std::string> program = c.extra;
    program.insert(program.end(), {"-f", std::string(ZELKOR_FIXTURES) + "/e2e/" + c.pszHex, "program"});
    ASSERT_EQ(Run("a.sim", program).nExit, 0);

    CCliResult r = Run("a.sim", {"read", "--format", "hex", "-o", m_dir / "image.hex"});
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    // The path of the file written is the last thing printed; image.hex and its line break are 10
    // characters.
    EXPECT_EQ(r.strOut.substr(r.strOut.size() - 10), "image.hex\n");
    const std::string strImage = ReadText("image.hex");
    // The end record is 11 characters plus CR and LF, hence 13. Nothing may follow it.
    ASSERT_EQ(strImage.substr(strImage.size() - 13), ":00000001FF\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Read.txt"));
    // The limit works out at 44: a colon, 42 hex digits and the CR. The digits stand for 21 bytes:
    // 4 of length, address and record type, up to 16 of data and 1 checksum.
    for (const std::string& strLine : SplitLines(strImage))
        EXPECT_LE(strLine.size(), 1 + 2 * (4 + 16 + 1) + 1u) << strLine; // 16 data bytes at most, CR

    std::vector<std::string> again = c.extra;
    again.insert(again.end(), {"-f", m_dir / "image.hex", "program"});
    // No earlier run has used b.sim, so what is read from it later can come only from the image.
    r = Run("b.sim", again);
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    r = Run("b.sim", {"-f", m_dir / "image.hex", "verify"});
    EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    r = Run("b.sim", {"read", "--format", "hex", "-o", m_dir / "again.hex"});
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    // The whole text is compared, so record order and line layout must match as well as the data.
    EXPECT_EQ(ReadText("again.hex"), strImage);

    // Without the blank lines the image is smaller and programs the same chip.
    r = Run("a.sim", {"read", "--format", "hex", "--skip-blank", "-o", m_dir / "short.hex"});
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    // Equal size is allowed, since an image may have no blank line to leave out.
    EXPECT_LE(ReadText("short.hex").size(), strImage.size());
    std::vector<std::string> shortProgram = c.extra;
    shortProgram.insert(shortProgram.end(), {"-f", m_dir / "short.hex", "program"});
    // A fresh state file again: cells that the short image omits have to be blank already, not
    // left over from the full one.
    ASSERT_EQ(Run("c.sim", shortProgram).nExit, 0);
    r = Run("c.sim", {"read", "--format", "hex", "-o", m_dir / "third.hex"});
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    // The third read is made without --skip-blank, so it is compared with the full image and not
    // with the short one.
    EXPECT_EQ(ReadText("third.hex"), strImage);
}

INSTANTIATE_TEST_SUITE_P(Families, CliReadHex,
                         ::testing::Values(RoundTripCase{"PIC16C54C", "pic16c54c.hex", {}},
                                           RoundTripCase{"PIC12C508A", "pic12c508a.hex", {}},
                                           RoundTripCase{"PIC16F74", "pic16f74.hex", {}},
                                           RoundTripCase{"PIC16F84A", "pic16f84a.hex", {}},
                                           RoundTripCase{"PIC18F452", "pic18f452.hex", {}},
                                           RoundTripCase{"PIC18C452", "pic18c452.hex", {}},
                                           RoundTripCase{"AT24C01", "at24c01.hex", {}},
                                           RoundTripCase{"MKW 256x16", "mkw256x16.hex", {}},
                                           RoundTripCase{"SPI 256x8", "spi256.hex", {}}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& param) {
                             // Test names may not contain spaces, so only letters and digits are
                             // kept: MKW 256x16 becomes MKW256x16. Chips added to the list must
                             // still differ after this, because names within a suite have to be
                             // unique.
                             std::string str;
                             for (const char* p = param.param.pszChip; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     str += *p;
                             return str;
                         });

TEST(CliReadReport, GoesToTheFileNamedAndNothingIsLeftBeside) {
    CTempDir dir("zelkor-readout");
    // The common start of all three command lines; each run copies it afresh and so works on the
    // same simulated chip.
    const std::vector<std::string> chip = {"--port", "sim", "--sim-state", dir / "s.sim", "-c", "PIC16F84A"};
    std::vector<std::string> args = chip;
    args.insert(args.end(), {"read", "-o", dir / "out.txt"});
    CCliResult r = RunZelkorCli(args, dir.Path());
    ASSERT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut.substr(r.strOut.size() - 8), "out.txt\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "out.txt"));
    // The .part name beside the output must not exist once the read is over, after success here
    // and after failure below.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt.part"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Read.txt"));

    // A read that fails leaves no file behind, and says so on standard error.
    args = chip;
    // The simulator is told to fail during the read, so the run gets as far as reading before it
    // stops.
    args.insert(args.end(), {"--sim-error-in-read", "5", "read", "-o", dir / "bad.txt"});
    r = RunZelkorCli(args, dir.Path());
    EXPECT_EQ(r.nExit, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.txt.part"));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the cause open.
    EXPECT_EQ(r.strErr.rfind("zelkor-cli: read failed: ", 0), 0u) << r.strErr;
    EXPECT_EQ(SplitLines(r.strErr).size(), 1u) << r.strErr;

    // Quiet: not even the report's path.
    args = chip;
    // The file out.txt is still there from the first read, so this run also covers writing to a
    // name that exists.
    args.insert(args.end(), {"-q", "read", "-o", dir / "out.txt"});
    r = RunZelkorCli(args, dir.Path());
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(r.strOut, "");
}

} // namespace
