// zelkor-cli decode and read --decode from outside: the table, the exit statuses, and the file
// the read writes beside its report (which itself stays as it was).
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The fixture paths share one config directory. ZELKOR_FIXTURES has to be a string macro from the
// build, and wrapping it in std::string makes the + operators join text.
std::string Fixture(const char* pszName) {
    return std::string(ZELKOR_FIXTURES) + "/config/" + pszName;
}

// Binary mode keeps line endings as the program wrote them, so the comparisons are byte for byte.
// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The __config line of pic16f877a.asm, by name.
const char* const kF877aTable =
    "word         setting  option  description\n"
    "CONFIG=3C32  FOSC     HS      HS oscillator\n"
    "CONFIG=3C32  WDTE     OFF     WDT disabled\n"
    "CONFIG=3C32  PWRTE    ON      PWRT enabled\n"
    "CONFIG=3C32  BOREN    OFF     BOR disabled\n"
    "CONFIG=3C32  LVP      OFF     RB3 is digital I/O, HV on MCLR must be used for programming\n"
    "CONFIG=3C32  CPD      ON      Data EEPROM code-protected\n"
    "CONFIG=3C32  WRT      256     0000h to 00FFh write-protected; 0100h to 1FFFh may be written to by EECON "
    "control\n"
    "CONFIG=3C32  DEBUG    OFF     In-Circuit Debugger disabled, RB6 and RB7 are general purpose I/O pins\n"
    "CONFIG=3C32  CP       OFF     Code protection off\n";

// m_temp is constructed with the fixture object, before SetUp, so each test has a directory of its
// own. A failed assertion in SetUp keeps the test body from running.
class CliDecode : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    CTempDir m_temp{"zelkor-clidecode"};
};

// The whole of standard output is compared, so a changed column width, row order or line ending
// fails here. Standard error must stay empty even on success.
TEST_F(CliDecode, PrintsTheSettingsOfTheFileByName) {
    const CCliResult r =
        RunZelkorCli({"decode", "-c", "PIC16F877A", "-f", Fixture("pic16f877a.hex")}, m_temp.Path());
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    EXPECT_EQ(r.strOut, kF877aTable);
    EXPECT_EQ(r.strErr, "");
}

// Status 0 covers a file that holds only part of the configuration, 1 a file with no usable word
// or that cannot be read, and 2 a chip that has no table.
TEST_F(CliDecode, ExitStatusTellsDecodedNoConfigurationOrNoTable) {
    const struct {
        const char* pszChip;
        std::string strFile;
        int nExit;
        std::string strOut; // a line of standard output, or of standard error when the exit is not 0
    } cases[] = {
        // The PIC16F877A file holds the first of the PIC16F88's two words.
        {"PIC16F88", Fixture("pic16f877a.hex"), 0, "CONFIG2       -        -        not in the file\n"},
        {"PIC16F84A", Fixture("noconfig-pic16f84a.hex"), 1,
         "zelkor-cli: decode: '" + Fixture("noconfig-pic16f84a.hex") +
             "' holds no configuration word of PIC16F84A\n"},
        {"PIC16F84A", m_temp / "none.hex", 1, "zelkor-cli: decode: cannot read '"},
        {"PIC16F89", Fixture("pic16f88.hex"), 2,
         "zelkor-cli: decode: PIC16F89 has no configuration table (gputils does not describe this chip)\n"},
        {"SPI 256x8", Fixture("pic16f84a.hex"), 2,
         "zelkor-cli: decode: SPI 256x8 has no configuration table (not a PIC)\n"},
    };
    // The expected status picks the stream to search: 0 means standard output, anything else
    // standard error. A search, not an equality, is needed because some rows give only one line of
    // a table or the start of a message, such as the one ending at "cannot read '".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszChip);
        const CCliResult r = RunZelkorCli({"decode", "-c", c.pszChip, "-f", c.strFile}, m_temp.Path());
        EXPECT_EQ(r.nExit, c.nExit) << r.strOut << r.strErr;
        EXPECT_NE((c.nExit == 0 ? r.strOut : r.strErr).find(c.strOut), std::string::npos)
            << r.strOut << r.strErr;
        // A refused or failed decode must print nothing on standard output, so a caller that
        // redirects it does not take a message for a table.
        if (c.nExit != 0) {
            EXPECT_EQ(r.strOut, "");
        }
    }
    // Leaving out the file, and giving --decode to decode itself, both end in status 2, though the
    // chip has a table.
    EXPECT_EQ(RunZelkorCli({"decode", "-c", "PIC16F84A"}, m_temp.Path()).nExit, 2);
    EXPECT_EQ(
        RunZelkorCli({"--decode", "-c", "PIC16F84A", "-f", Fixture("pic16f84a.hex"), "decode"}, m_temp.Path())
            .nExit,
        2);
}

TEST_F(CliDecode, ReadDecodeWritesTheTableBesideAnUnchangedReport) {
    // Each run is a process of its own, so the programmed contents reach the later reads only
    // through this state file.
    const std::string strState = m_temp / "chip.sim";
    const std::vector<std::string> sim = {"--port", "sim", "--sim-state", strState, "-c", "PIC16F877A"};
    // The lambda takes args by value and puts the shared options in front of them, so the command
    // and its own options come last.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), sim.begin(), sim.end());
        return RunZelkorCli(args, m_temp.Path());
    };
    // The chip must hold the fixture before any read, since kF877aTable is the table of that file.
    // -y answers the confirmation, which would otherwise end the run.
    ASSERT_EQ(run({"-y", "-f", Fixture("pic16f877a.hex"), "program"}).nExit, 0);

    // The plain read gives the reference report. Its check that Read-config.txt is absent has to
    // come before the --decode run, which creates that file.
    CCliResult r = run({"read"});
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    const std::string strPlain = ReadText(m_temp / "Read.txt");
    EXPECT_FALSE(std::filesystem::exists(m_temp / "Read-config.txt"));

    r = run({"read", "--decode"});
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_EQ(ReadText(m_temp / "Read.txt"), strPlain);
    EXPECT_EQ(ReadText(m_temp / "Read-config.txt"), kF877aTable);

    // Beside a report written elsewhere; a chip without a table is refused before the port.
    const std::string strOutDir = m_temp / "out";
    std::filesystem::create_directory(strOutDir);
    // The table's name follows the report's: Read.txt gives Read-config.txt, and out/r.txt gives
    // out/r-config.txt in the same directory.
    r = run({"read", "--decode", "-o", strOutDir + "/r.txt"});
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    EXPECT_EQ(ReadText(strOutDir + "/r-config.txt"), kF877aTable);
    // run() is not used here because it already names PIC16F877A as the chip.
    r = RunZelkorCli({"--port", "sim", "-c", "PIC16F89", "read", "--decode"}, m_temp.Path());
    EXPECT_EQ(r.nExit, 2);
    EXPECT_NE(r.strErr.find("read --decode: PIC16F89 has no configuration table"), std::string::npos)
        << r.strErr;
}

#ifndef _WIN32
// A link planted at Read-config.txt is replaced by the new table; the file it pointed at keeps its
// content, and a dangling link creates nothing where it pointed.
TEST_F(CliDecode, ReadDecodeDoesNotWriteThroughALinkAtItsName) {
    const std::string strVictim = m_temp / "victim.txt";
    { std::ofstream(strVictim, std::ios::binary) << "keep me"; }
    // The first target exists and could be overwritten through the link; the second does not and
    // could be created through it.
    for (const std::string& strTarget : {strVictim, m_temp / "nowhere.txt"}) {
        SCOPED_TRACE(strTarget);
        // remove() takes away the link or file at this name, not a link's target. The second pass
        // needs it, because create_symlink fails when the name is taken.
        std::filesystem::remove(m_temp / "Read-config.txt");
        std::filesystem::create_symlink(strTarget, m_temp / "Read-config.txt");
        const CCliResult r = RunZelkorCli(
            {"--no-settings", "--port", "sim", "-c", "PIC16F877A", "read", "--decode"}, m_temp.Path());
        ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
        // is_symlink looks at the name itself, while ReadText follows a link. Without this check a
        // table written through the link would still pass the next one.
        EXPECT_FALSE(std::filesystem::is_symlink(m_temp / "Read-config.txt"));
        EXPECT_NE(ReadText(m_temp / "Read-config.txt").find("CONFIG="), std::string::npos);
        EXPECT_EQ(ReadText(strVictim), "keep me");
        EXPECT_FALSE(std::filesystem::exists(m_temp / "nowhere.txt"));
    }
}
#endif

} // namespace
