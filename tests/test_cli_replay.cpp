// zelkor-cli --record and replay: the simulator's sessions of every family and operation played
// back, differences named with their offset and both bytes, traces played too, and a record that
// a killed run leaves behind.
#include "support/CliRun.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

#include "app/SessionRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::filesystem::path kSessions = std::filesystem::path(ZELKOR_FIXTURES) / "sessions";

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        // The records name their HEX images relative to the folder they ran in.
        for (const auto& entry : std::filesystem::directory_iterator(kSessions))
            if (entry.path().extension() == ".hex")
                std::filesystem::copy_file(entry.path(), m_temp / entry.path().filename().string());
    }
    std::string Dir() const { return m_temp.Path(); }
    CTempDir m_temp{"zelkor-replay"};
};

} // namespace

// Every fixture: recorded from the simulator, played without it, the same bytes.
TEST_F(Replay, EverySimulatorRecordPlaysBackTheSameBytes) {
    int nRecords = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSessions)) {
        if (entry.path().extension() != ".rec")
            continue;
        ++nRecords;
        const CCliResult r = RunZelkorCli({"replay", "--full-speed", entry.path().string()}, Dir());
        EXPECT_EQ(r.nExit, 0) << entry.path() << "\n" << r.strErr;
        EXPECT_NE(r.strErr.find("zelkor-cli: replay: the host sent what the record holds"), std::string::npos)
            << entry.path() << "\n"
            << r.strErr;
    }
    // Seven operations where the chip has them, on one chip of each family.
    EXPECT_GE(nRecords, 45);
}

// A record made here plays back; each kind of change is named with its offset and both bytes.
TEST_F(Replay, TheFirstDifferenceIsNamedWithItsOffsetAndBothBytes) {
    const CCliResult rec = RunZelkorCli({"--port", "sim", "--no-settings", "-c", "PIC16F84A", "-f",
                                         "pic14flash.hex", "-y", "--record", "program.rec", "program"},
                                        Dir());
    ASSERT_EQ(rec.nExit, 0) << rec.strErr;
    const std::string strRecord = ReadText(m_temp / "program.rec");
    EXPECT_NE(strRecord.find("# arg: program\n> 0ms 01\n< "), std::string::npos) << strRecord;
    EXPECT_EQ(strRecord.find("--record"), std::string::npos);
    CSessionRecord record;
    std::string strError;
    ASSERT_TRUE(ReadSessionRecord(m_temp / "program.rec", record, strError)) << strError;
    ASSERT_GE(record.bursts.size(), 6u);
    EXPECT_EQ(record.bursts[4].bytes, (std::vector<BYTE>{0x02, 0x00, 0x30, 0x00, 0x00, 0x00}));

    EXPECT_EQ(RunZelkorCli({"replay", "program.rec"}, Dir()).nExit, 0);

    const struct {
        const char* pszFrom;
        const char* pszTo;
        const char* pszDifference;
    } changes[] = {
        // (The times are left as they are: only the bytes change.)
        // The host's set-up packet recorded with another chip code: byte 4 (from 0) differs.
        {"ms 02 00 30 00 00 00\n", "ms 02 00 31 00 00 00\n", "byte 4 sent: 30, recorded: 31"},
        // A byte the host sends that the record does not have before a reply.
        {"ms 02 00 30 00 00 00\n", "ms 02 00 30 00 00\n", "byte 7 sent: 00, recorded: a reply (30) first"},
        // One the record has that the host never sends.
        {"ms 02 00 30 00 00 00\n", "ms 02 00 30 00 00 00 7E\n",
         "byte 8 sent: none (the host waits for a reply), recorded: 7E"},
    };
    for (const auto& change : changes) {
        std::string strChanged = strRecord;
        const size_t nAt = strChanged.find(change.pszFrom);
        ASSERT_NE(nAt, std::string::npos);
        strChanged.replace(nAt, std::string(change.pszFrom).size(), change.pszTo);
        std::ofstream(m_temp / "changed.rec", std::ios::binary) << strChanged;
        const CCliResult r = RunZelkorCli({"replay", "--full-speed", "changed.rec"}, Dir());
        EXPECT_EQ(r.nExit, 1) << change.pszTo;
        EXPECT_NE(r.strErr.find(std::string("zelkor-cli: replay: the host differs from the record: ") +
                                change.pszDifference + "\n"),
                  std::string::npos)
            << r.strErr;
    }
}

// The trace of --trace is the same format without time stamps, one byte a line: it plays back.
TEST_F(Replay, ATracePlaysBackAtFullSpeed) {
    const CCliResult rec = RunZelkorCli({"--port", "sim", "--no-settings", "-c", "24C01A", "-f", "eeprom.hex",
                                         "-y", "--trace", "t.txt", "--record", "r.rec", "verify"},
                                        Dir());
    ASSERT_EQ(rec.nExit, 1) << rec.strErr; // a blank chip differs from the file
    // The trace gets the recorded command line in front of it, as a record has.
    std::string strTrace;
    for (const char* pszArg : {"--no-settings", "-c", "24C01A", "-f", "eeprom.hex", "-y", "verify"})
        strTrace += std::string("# arg: ") + pszArg + "\n";
    strTrace += ReadText(m_temp / "t.txt");
    std::ofstream(m_temp / "trace.rec", std::ios::binary) << strTrace;
    const CCliResult r = RunZelkorCli({"replay", "trace.rec"}, Dir());
    EXPECT_EQ(r.nExit, 0) << r.strErr;
    // Usage errors: no file, a line that is not a burst.
    EXPECT_EQ(RunZelkorCli({"replay"}, Dir()).nExit, 2);
    std::ofstream(m_temp / "bad.rec", std::ios::binary) << "# arg: read\n> 0ms 0G\n";
    const CCliResult bad = RunZelkorCli({"replay", "bad.rec"}, Dir());
    EXPECT_EQ(bad.nExit, 2);
    EXPECT_NE(bad.strErr.find("bad.rec:2: '0G' is not a byte in hex"), std::string::npos) << bad.strErr;
}

// batch records each unit apart, with the command line of that unit alone: each plays back.
TEST_F(Replay, BatchRecordsEveryUnitInAFileOfItsOwn) {
    const CCliResult r = RunZelkorCli({"batch", "-p", "sim,sim", "-c", "24C01A", "-f", "eeprom.hex",
                                       "--repeat", "1", "--log", "b.log", "--record", "unit-", "program"},
                                      Dir());
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    for (const char* pszRecord : {"unit-port1-unit1.rec", "unit-port2-unit1.rec"}) {
        const std::string strRecord = ReadText(m_temp / pszRecord);
        EXPECT_NE(strRecord.find(
                      "# arg: 24C01A\n# arg: -f\n# arg: eeprom.hex\n# arg: -y\n# arg: program\n> 0ms 01\n"),
                  std::string::npos)
            << strRecord;
        const CCliResult replay = RunZelkorCli({"replay", "--full-speed", pszRecord}, Dir());
        EXPECT_EQ(replay.nExit, 0) << pszRecord << "\n" << replay.strErr;
    }
}

// A serial number that batch writes into a unit's image is on the unit's command line as the
// bytes it put there: the unit replays, and without them the host differs at those bytes.
TEST_F(Replay, ASerializedUnitReplaysWithTheBytesItWrote) {
    const CCliResult r = RunZelkorCli({"batch", "-p", "sim", "-c", "PIC16F84A", "-f", "pic14flash.hex",
                                       "--serial", "0x20:0x1234:1:be16", "--serial-file", "n.txt", "--repeat",
                                       "1", "--log", "b.log", "--record", "s-", "program"},
                                      Dir());
    ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
    const std::string strRecord = ReadText(m_temp / "s-port1-unit1.rec");
    EXPECT_NE(strRecord.find("# arg: --image-bytes\n# arg: 20=12,21=34,22=34,23=34\n"), std::string::npos)
        << strRecord;
    const CCliResult replay = RunZelkorCli({"replay", "--full-speed", "s-port1-unit1.rec"}, Dir());
    EXPECT_EQ(replay.nExit, 0) << replay.strErr;

    std::string strWithout = strRecord;
    const size_t nAt = strWithout.find("# arg: --image-bytes\n");
    strWithout.erase(nAt, strWithout.find('\n', strWithout.find('\n', nAt) + 1) + 1 - nAt);
    std::ofstream(m_temp / "without.rec", std::ios::binary) << strWithout;
    const CCliResult differs = RunZelkorCli({"replay", "--full-speed", "without.rec"}, Dir());
    EXPECT_EQ(differs.nExit, 1);
    EXPECT_NE(differs.strErr.find("the host differs from the record"), std::string::npos) << differs.strErr;
}

// --image-bytes takes ADDR=XX items by commas, both in hex, and names the item that is not one.
TEST_F(Replay, HexBytesRefusesWhatIsNotAnAddressAndAByte) {
    for (const char* pszList : {"20", "20=123", "x=12", "20=12,", "=12"}) {
        const CCliResult r = RunZelkorCli({"--port", "sim", "--no-settings", "-c", "PIC16F84A", "-f",
                                           "pic14flash.hex", "--image-bytes", pszList, "-y", "program"},
                                          Dir());
        EXPECT_EQ(r.nExit, 2) << pszList;
        EXPECT_NE(r.strErr.find("option '--image-bytes': '"), std::string::npos) << pszList << r.strErr;
    }
}

#ifndef _WIN32
// On a pseudo-terminal the host opens the record's programmer as a serial port, with its
// threads and the system's line between them.
TEST_F(Replay, OnAPseudoTerminalAsOnAPort) {
    for (const char* pszRecord : {"program-PIC16F84A.rec", "blank-PIC18F442.rec", "read-SPI_256x8.rec"}) {
        const CCliResult r =
            RunZelkorCli({"replay", "--pty", "--full-speed", (kSessions / pszRecord).string()}, Dir());
        EXPECT_EQ(r.nExit, 0) << pszRecord << "\n" << r.strErr;
    }
    std::string strChanged = ReadText(kSessions / "erase-dm-PIC16F84A.rec");
    const size_t nAt = strChanged.find("> 0ms 08 8B");
    ASSERT_NE(nAt, std::string::npos) << strChanged;
    strChanged.replace(nAt, 11, "> 0ms 08 8C");
    std::ofstream(m_temp / "changed.rec", std::ios::binary) << strChanged;
    const CCliResult r = RunZelkorCli({"replay", "--pty", "changed.rec"}, Dir());
    EXPECT_EQ(r.nExit, 1);
    EXPECT_NE(r.strErr.find("the host differs from the record: byte 9 sent: 8B, recorded: 8C"),
              std::string::npos)
        << r.strErr;
}

// A run killed in the middle leaves every burst it exchanged up to then, each line complete but
// perhaps the last, which holds the bytes so far.
TEST_F(Replay, AKilledRunLeavesWhatItExchanged) {
    const CCliResult r = RunZelkorCli({"--port", "sim", "--sim-paced", "--no-settings", "-c", "PIC18F442",
                                       "-y", "--record", "killed.rec", "read"},
                                      Dir(), {}, 2);
    EXPECT_EQ(r.nExit, -1); // the read of 16 KB at 19 200 baud takes far longer
    const std::string strRecord = ReadText(m_temp / "killed.rec");
    EXPECT_TRUE(
        std::regex_search(strRecord, std::regex("\n> 0ms 01\n< [0-9]+ms [0-9A-F]{2}\n> [0-9]+ms 00\n")))
        << strRecord;
    CSessionRecord record;
    std::string strError;
    EXPECT_TRUE(ReadSessionRecord(m_temp / "killed.rec", record, strError)) << strError;
    EXPECT_GE(record.bursts.size(), 6u);
}

// An answer typed on the terminal is recorded as it is given and played again ahead of the
// options of the record's command line (which has none: without a terminal the erase takes its default,
// Cancel).
TEST_F(Replay, TypedAnswersAreRecordedAndPlayedAgain) {
    CPtyPair terminal;
    ASSERT_TRUE(terminal.IsOpen());
    ASSERT_TRUE(terminal.WriteMaster({'o', 'k', '\n'}));
    std::vector<std::string> args{ZELKOR_CLI_PATH, "--port",   "sim",       "--no-settings", "-c",
                                  "PIC16F84A",     "--record", "typed.rec", "erase-pm"};
    std::vector<char*> argv;
    for (std::string& str : args)
        argv.push_back(str.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fdNull = open("/dev/null", O_WRONLY);
        if (fdNull < 0 || chdir(m_temp.Path().c_str()) != 0)
            _exit(127);
        dup2(terminal.m_nSlaveFd, 0);
        dup2(fdNull, 1);
        dup2(fdNull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    const std::string strRecord = ReadText(m_temp / "typed.rec");
    EXPECT_NE(strRecord.find("\n# answer: OK\n"), std::string::npos) << strRecord;
    const CCliResult replay = RunZelkorCli({"replay", "--full-speed", "typed.rec"}, Dir());
    EXPECT_EQ(replay.nExit, 0) << replay.strErr;
    // Without the answer the replay cancels: the host never sends the erase the record holds.
    std::string strWithout = strRecord;
    strWithout.erase(strWithout.find("# answer: OK\n"), 13);
    std::ofstream(m_temp / "without.rec", std::ios::binary) << strWithout;
    EXPECT_EQ(RunZelkorCli({"replay", "--full-speed", "without.rec"}, Dir()).nExit, 1);
}
#endif
