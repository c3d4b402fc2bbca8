// zelkor-cli batch: serial numbers in the image, the counter file, the audit log, and several
// simulators programmed at once.
#include "chips/Catalogue.h"
#include "cli/BatchLog.h"
#include "cli/BatchSerial.h"
#include "cli/Sha256.h"
#include "hex/HexRecord.h"
#include "sim/Simulator.h"
#include "support/BatchLogLines.h"
#include "support/CliRun.h"
#include "support/HexRecords.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks batch programming at two levels. The first tests call the digest, serial number, HEX
// patching, counter and log functions directly. The later ones run zelkor-cli in a temporary
// directory and judge it by its exit code, its output and the files it leaves: the log, the
// counter file and each simulator's saved state. The log and the counter file outlive a run, so
// runs in one directory build on each other. ReadFile gives an empty string for a file that does
// not open, so a missing file shows up as a failed comparison.
std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BatchSha256, KnownDigests) {
    // The million-byte input is 15625 blocks of 64 bytes, so it ends exactly on a block boundary
    // and its padding takes a block of its own.
    const struct {
        std::string strData;
        const char* pszDigest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padding block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256Hex(c.strData), c.pszDigest) << c.strData.size() << " bytes";
}

TEST(BatchSerial, FormatsGiveTheirBytes) {
    // Without a format the number is two bytes, low byte first. The ascii and bcd widths count
    // digits, padded with zeros on the left: 421 in five ascii digits is "00421", and in four bcd
    // digits 0421, packed two to a byte as 04 21. An odd bcd width is filled up to whole bytes, so
    // bcd:3 gives the same two bytes.
    const struct {
        const char* pszOption;
        uint64_t nNumber;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"0x10:0", 0x1234, {0x34, 0x12}},
        {"0x10:0:1:be16", 0x1234, {0x12, 0x34}},
        {"0x10:0:1:le32", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"0x10:0:1:be32", 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {"0x10:0:1:ascii:5", 421, {'0', '0', '4', '2', '1'}},
        {"0x10:0:1:bcd:4", 421, {0x04, 0x21}},
        {"0x10:0:1:bcd:3", 421, {0x04, 0x21}},
    };
    for (const auto& c : cases) {
        CSerialNumbering numbering;
        std::string strError;
        ASSERT_TRUE(ParseSerialOption(c.pszOption, numbering, strError)) << c.pszOption << ": " << strError;
        std::vector<BYTE> bytes;
        ASSERT_TRUE(SerialBytes(numbering, c.nNumber, bytes, strError)) << c.pszOption;
        EXPECT_EQ(bytes, c.bytes) << c.pszOption;
    }
}

TEST(BatchSerial, RefusesWhatDoesNotFit) {
    // The first six options are malformed: no start, a start that is no number, a zero third
    // field, an unknown format, ascii without a width and a zero width. The last three exceed
    // their format by the smallest amount: 65536 needs 17 bits, 1000 needs four digits, and
    // 0x100000000 is one past 32 bits.
    const struct {
        const char* pszOption;
        uint64_t nNumber; // checked when the option parses
    } cases[] = {
        {"0x10", 0},
        {"0x10:x", 0},
        {"0x10:1:0", 0},
        {"0x10:1:1:le24", 0},
        {"0x10:1:1:ascii", 0},
        {"0x10:1:1:bcd:0", 0},
        {"0x10:0", 65536},
        {"0x10:0:1:ascii:3", 1000},
        {"0x10:0:1:be32", 0x100000000ull},
    };
    for (const auto& c : cases) {
        CSerialNumbering numbering;
        std::string strError;
        std::vector<BYTE> bytes;
        // The && keeps SerialBytes from running on a numbering that did not parse. Whichever of
        // the two refuses must also explain itself in strError.
        const bool bFits = ParseSerialOption(c.pszOption, numbering, strError) &&
                           SerialBytes(numbering, c.nNumber, bytes, strError);
        EXPECT_FALSE(bFits) << c.pszOption << " " << c.nNumber;
        EXPECT_FALSE(strError.empty()) << c.pszOption;
    }
}

TEST(BatchSerial, PlacedByTheChipsMemory) {
    const std::vector<BYTE> number = {0x12, 0x34};
    // RETLW carries the serial byte in the low half of the instruction word, and the HEX file
    // stores that half first. On the 14-bit PIC16F84A 0x12 becomes the word 0x3412, stored as 12
    // 34, so the 0x34 at 0x101 and 0x103 is the opcode, while the one at 0x102 is the second
    // serial byte. The 12-bit parts use 0x08 as the high byte and the PIC18 uses 0x0C.
    const struct {
        const char* pszChip;
        uint32_t nAddr;
        std::map<uint32_t, BYTE> placed;
    } cases[] = {
        // PIC program memory: one RETLW per byte, in each family's own encoding.
        {"PIC16F84A", 0x0100, {{0x100, 0x12}, {0x101, 0x34}, {0x102, 0x34}, {0x103, 0x34}}},
        {"PIC12C508A", 0x0100, {{0x100, 0x12}, {0x101, 0x08}, {0x102, 0x34}, {0x103, 0x08}}},
        {"PIC18F452", 0x0100, {{0x100, 0x12}, {0x101, 0x0C}, {0x102, 0x34}, {0x103, 0x0C}}},
        // One byte per word: the data EEPROM and byte-organised serial EEPROMs.
        {"PIC16F84A", 0x4200, {{0x4200, 0x12}, {0x4201, 0x00}, {0x4202, 0x34}, {0x4203, 0x00}}},
        {"PIC18F452", 0xF00004, {{0xF00004, 0x12}, {0xF00005, 0x00}, {0xF00006, 0x34}, {0xF00007, 0x00}}},
        {"I2C 256x8", 0x0010, {{0x10, 0x12}, {0x11, 0x00}, {0x12, 0x34}, {0x13, 0x00}}},
        // Elsewhere the bytes follow each other.
        {"PIC18F452", 0x200001, {{0x200001, 0x12}, {0x200002, 0x34}}},
        {"MKW 64x16", 0x0010, {{0x10, 0x12}, {0x11, 0x34}}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> unused;
        int nChip = -1;
        for (int i = 0; i < kChipCount; ++i)
            if (std::string(ChipRow(i).pszName) == c.pszChip)
                nChip = i;
        // nChip is still -1 when the name is not in the catalogue; stopping here keeps that value
        // from being used as a row index.
        ASSERT_GE(nChip, 0) << c.pszChip;
        const CChipRow& row = ChipRow(nChip);
        std::map<uint32_t, BYTE> placed;
        std::string strError;
        // bByteCells separates the two serial EEPROM cases: the I2C 256x8 part spreads the bytes
        // over two words, while the x16 Microwire part packs both into one.
        ASSERT_TRUE(PlaceSerialBytes(row.nAlgorithm, row.nProgSize, row.bByteCells != 0, c.nAddr, number,
                                     placed, strError))
            << c.pszChip << ": " << strError;
        EXPECT_EQ(placed, c.placed) << c.pszChip << " at " << c.nAddr;
    }
    std::map<uint32_t, BYTE> placed;
    std::string strError;
    // Each EEPROM cell takes two HEX bytes with its value in the even one. A number starting at
    // 0x4201 would begin in the unused upper half of a cell, so it is refused.
    EXPECT_FALSE(PlaceSerialBytes(4, 1024, false, 0x4201, number, placed, strError))
        << "odd address in EEPROM";
}

// The bytes a HEX text holds, by full address; every record's checksum must be right.
std::map<uint32_t, BYTE> HexBytesOf(const std::string& strText) {
    std::map<uint32_t, BYTE> bytes;
    const CHexText text(strText.data(), strText.size());
    // The base stays in force until the next type 04 record, so it lives outside the loop.
    DWORD nBase = 0;
    for (CHexFileRecord record(text, 0); record.IsRecord() && record.Type() != 1; record = record.Next()) {
        BYTE bySum = 0;
        // A record has five bytes besides its data: count, two for the address, type and checksum.
        // Together they must sum to 0 modulo 256. In :04000000aabbccddee the first eight bytes add
        // up to 0x312, and 0x12 + 0xEE = 0x100. The end record is not summed, since the loop stops
        // at it.
        for (int i = 0; i < record.Count() + 5; ++i)
            bySum = static_cast<BYTE>(bySum + text.FieldAt(record.Pos() + 1 + 2 * i, 2));
        EXPECT_EQ(bySum, 0) << "checksum of the record at " << record.Pos();
        // A type 04 record holds no cells, only the upper address for the records after it: with
        // 0xF0 there, offset 0x0003 means 0xF00003.
        if (record.Type() == 4)
            nBase = record.BaseValue();
        else
            for (int i = 0; i < record.Count(); ++i)
                bytes[nBase + record.AddrField() + static_cast<uint32_t>(i)] = record.ByteAt(i);
    }
    return bytes;
}

TEST(BatchSerial, PatchRewritesRecordsAndAddsTheRest) {
    // Lower-case digits and a type-04 segment left open before the end record.
    std::string strText =
        HexRecord(0x0000, {0x01, 0x02, 0x03, 0x04}) + HexUpper(0xF0) + ":04000000aabbccddee\r\n" + HexEnd();
    std::map<uint32_t, BYTE> expected = HexBytesOf(strText);
    // Four bytes in each of the two segments; a smaller count would mean the helper had lost one
    // of them, and the comparison below would prove little.
    ASSERT_EQ(expected.size(), 8u);
    // The first two addresses fall inside existing records, which must be rewritten with new
    // checksums. 0x0100 and 0x0101 are in no record and have to be added, and since the 0xF0
    // segment is still open, they need the base set back to 0 first, or they would land at
    // 0xF00100.
    const std::map<uint32_t, BYTE> serial = {
        {0x0001, 0x55}, {0xF00003, 0x66}, {0x0100, 0x77}, {0x0101, 0x34}};
    ASSERT_TRUE(PatchHexText(strText, serial));
    for (const auto& [nAddr, by] : serial)
        expected[nAddr] = by;
    // Comparing the whole map also shows that the bytes outside the serial number survived and
    // that no stray ones appeared.
    EXPECT_EQ(HexBytesOf(strText), expected);
    // The end record with its CR LF is 13 characters long. It must stay last, because a reader
    // stops there and would miss anything added behind it.
    EXPECT_EQ(strText.compare(strText.size() - 13, 13, HexEnd()), 0) << strText;

    // Address 0x0001 lies within this record, so a patch that began rewriting before it noticed
    // the missing end record would leave a visible change. A refusal must leave the text as it
    // was.
    std::string strNoEnd = HexRecord(0, {1, 2});
    EXPECT_FALSE(PatchHexText(strNoEnd, serial));
    EXPECT_EQ(strNoEnd, HexRecord(0, {1, 2}));
}

TEST(BatchSerial, CounterHandsOutEveryNumberOnce) {
    CTempDir temp("zelkor-batch");
    ASSERT_TRUE(temp.IsValid());
    const std::string strPath = temp.Path() + "/serial.txt";
    std::string strError;
    {
        CSerialCounter counter;
        ASSERT_TRUE(counter.Load(strPath, 100, 2, strError));
        EXPECT_EQ(counter.Take(), 100u);
        EXPECT_EQ(counter.Take(), 102u);
        EXPECT_EQ(counter.Take(), 104u);
        EXPECT_TRUE(counter.Keep(104));
        counter.GiveBack(102);
        EXPECT_EQ(counter.Take(), 102u) << "a number given back goes to the next unit";
        // The batch ends here with 100 and 102 in flight: both stay free.
    }
    // The first line is the next number never handed out, and the second lists the lower ones that
    // no unit kept. 104 was kept, so it appears in neither.
    EXPECT_EQ(ReadFile(strPath), "106\nfree 100 102\n");
    CSerialCounter counter;
    // The start of 0 has no effect because the file already exists: the free numbers go out first,
    // in ascending order, and then the count continues at 106.
    ASSERT_TRUE(counter.Load(strPath, 0, 2, strError));
    EXPECT_EQ(counter.Take(), 100u);
    EXPECT_EQ(counter.Take(), 102u);
    EXPECT_EQ(counter.Take(), 106u);
    // A unit the log says was kept is not handed out again.
    counter.MarkKept({108, 102});
    // 108 would have been next, but the log shows it kept, so the counter steps over it to 110.
    EXPECT_EQ(counter.Take(), 110u);
    EXPECT_TRUE(counter.Keep(100));
    // 106 and 110 are both in flight here. 110 is the highest number handed out, so it is returned
    // by setting the next number back to 110 and not by listing it as free. 106 lies below the
    // kept 108 and has to be listed. 102 is missing because MarkKept counted it as kept.
    EXPECT_EQ(ReadFile(strPath), "110\nfree 106\n");

    // The digits are followed by a letter. Taking this as 12 could hand out numbers already in
    // use, so the load has to fail.
    std::ofstream(strPath) << "12x\n";
    EXPECT_FALSE(counter.Load(strPath, 0, 1, strError));
}

TEST(BatchLog, RecordIsOneJsonLineAndNamesItsKeptSerial) {
    CBatchRecord record;
    record.strTime = UtcTimeNow();
    record.strPort = "sim#1";
    record.strChip = "PIC16F84A";
    record.strHexPath = "C:\\hex\\\"a\".hex";
    record.bSerial = true;
    record.nSerial = 42;
    record.strSerialFile = "/tmp/s.txt";
    record.strOutcome = "done";
    record.bPassed = true;
    // The line feed, the tab and the control byte must be escaped in the JSON, as must the
    // backslashes and quotes in the path. A raw line feed would split the record in two and break
    // the reading of the log line by line.
    record.strText = "Проверка при Vddmin:      ОК\n\tend\x01";
    const std::string strLine = FormatBatchRecord(record);
    ASSERT_EQ(strLine.back(), '\n');
    EXPECT_EQ(std::count(strLine.begin(), strLine.end(), '\n'), 1);
    EXPECT_TRUE(CJsonCheck::IsObject(strLine.substr(0, strLine.size() - 1))) << strLine;

    CBatchRecord failed = record;
    failed.nSerial = 43;
    failed.bPassed = false;
    CBatchRecord other = record;
    other.nSerial = 44;
    other.strSerialFile = "/tmp/other.txt";
    const std::string strKept = FormatBatchRecord(record);
    // Only the first line counts. 43 failed, 44 belongs to another counter file, and the last line
    // is half a record, which must be skipped without an error and without yielding 42 a second
    // time.
    const std::string strLog = strKept + FormatBatchRecord(failed) + FormatBatchRecord(other) +
                               strKept.substr(0, strKept.size() / 2); // cut short by a crash
    EXPECT_EQ(KeptSerials(strLog, "/tmp/s.txt"), std::vector<uint64_t>{42});
}

// Several simulators through the program, as a user runs it.
class BatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        // The program runs inside the temporary directory and is given the bare name f84.hex, so
        // the fixture is copied there first.
        std::filesystem::copy_file(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex",
                                   m_strDir + "/f84.hex");
    }
    // By default numbers start at 100 and go to 0x4200, the first data EEPROM cell of the
    // PIC16F84A. The extra options are inserted before the job, which comes last.
    CCliResult Batch(const std::string& strPorts, std::vector<std::string> extra = {},
                     const std::string& strSerial = "0x4200:100") {
        std::vector<std::string> args = {"batch",   "-p",       strPorts,  "-c",          "PIC16F84A", "-f",
                                         "f84.hex", "--serial", strSerial, "--sim-state", "unit"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("program");
        return RunZelkorCli(args, m_strDir);
    }
    // The serial number in a simulator's data EEPROM, -1 when the chip has none there.
    int SerialOfUnit(int nSim) {
        CSimulator sim;
        if (!sim.LoadState(m_strDir + "/unit" + std::to_string(nSim) + ".hex"))
            return -1;
        // An EEPROM cell holds one byte, so a larger value means no serial number was written
        // there.
        if (sim.CellAt(0x4200) > 0xFF || sim.CellAt(0x4202) > 0xFF)
            return -1;
        // The two bytes sit in neighbouring cells, two HEX addresses apart, low byte first: 100 is
        // 0x64 at 0x4200 and 0x00 at 0x4202.
        return sim.CellAt(0x4200) | (sim.CellAt(0x4202) << 8);
    }
    std::vector<CBatchLogLine> LogLines() { return ParseBatchLog(ReadFile(m_strDir + "/zelkor-batch.log")); }

    // m_temp must stay declared before m_strDir, which is initialised from it; members are
    // constructed in order of declaration.
    CTempDir m_temp{"zelkor-batch"};
    const std::string m_strDir = m_temp.Path();
};

TEST_F(BatchRun, FourSimulatorsProgrammedWithConsecutiveSerials) {
    const CCliResult result = Batch("sim,sim,sim,sim");
    ASSERT_EQ(result.nExit, 0) << result.strOut << result.strErr;
    std::set<int> serials;
    for (int i = 1; i <= 4; ++i)
        serials.insert(SerialOfUnit(i));
    // The numbers are compared as a set, so it does not matter which unit received which one, but
    // a duplicate would leave fewer than four.
    EXPECT_EQ(serials, (std::set<int>{100, 101, 102, 103})) << "read back from each unit";
    const std::vector<CBatchLogLine> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    for (const CBatchLogLine& line : lines)
        EXPECT_TRUE(line.bPassed) << line.strPort;
    // All four numbers were kept, so the file has no line of free ones.
    EXPECT_EQ(ReadFile(m_strDir + "/zelkor-serial.txt"), "104\n");
    EXPECT_NE(result.strOut.find("batch: 4 units, 4 passed, 0 failed"), std::string::npos) << result.strOut;
    // The file itself is never changed.
    EXPECT_EQ(ReadFile(m_strDir + "/f84.hex"), ReadFile(std::string(ZELKOR_FIXTURES) + "/e2e/pic16f84a.hex"));
}

TEST_F(BatchRun, FaultyUnitFailsAloneAndItsNumberIsReused) {
    const struct {
        const char* pszFault;
        const char* pszOutcome;
        int nErrorCode;
    } cases[] = {
        {"silent-from=40", "no_response", 0},
        {"error-on-chunk=2:error-code=5", "failed", 5},
        {"weak-min=0x10", "done_with_exceptions", 0},
        {"not-seated", "not_seated", 0},
    };
    for (const auto& c : cases) {
        // Each fault needs a fresh start. A counter file left from the previous case would make
        // the start of 100 a usage error, and old log lines would be counted again.
        std::filesystem::remove(m_strDir + "/zelkor-batch.log");
        std::filesystem::remove(m_strDir + "/zelkor-serial.txt");
        // The fault is on the third port only, and each of the four ports handles two units.
        const CCliResult result = Batch(std::string("sim,sim,sim:") + c.pszFault + ",sim", {"--repeat", "2"});
        EXPECT_EQ(result.nExit, 1) << c.pszFault << "\n" << result.strOut << result.strErr;
        std::set<long long> passed;
        int nFailed = 0;
        for (const CBatchLogLine& line : LogLines()) {
            if (line.bPassed) {
                // insert reports false in second when the number is already there, which would
                // mean that two passed units carry the same serial.
                EXPECT_TRUE(passed.insert(line.nSerial).second)
                    << c.pszFault << ": " << line.nSerial << " twice";
            } else {
                ++nFailed;
                EXPECT_EQ(line.strPort, "sim#3") << c.pszFault;
                EXPECT_EQ(line.strOutcome, c.pszOutcome) << c.pszFault;
                EXPECT_EQ(line.nErrorCode, c.nErrorCode) << c.pszFault;
            }
        }
        // Every number below the counter's next one was kept by exactly one unit, or is free
        // for the next batch; the failed unit's 102 went to sim#1 in the second set.
        ASSERT_GE(nFailed, 1) << c.pszFault;
        // Passed and failed lines together must make 4 ports times 2 units, so no attempt goes
        // unlogged.
        EXPECT_EQ(passed.size() + static_cast<size_t>(nFailed), 8u) << c.pszFault;
        const std::vector<std::string> counter = SplitLines(ReadFile(m_strDir + "/zelkor-serial.txt"));
        ASSERT_FALSE(counter.empty()) << c.pszFault;
        std::set<long long> accounted = passed;
        if (counter.size() > 1) {
            // The search for the space skips the word "free"; the numbers follow it.
            std::istringstream in(counter[1].substr(counter[1].find(' ') + 1));
            for (long long n; in >> n;)
                EXPECT_TRUE(accounted.insert(n).second) << c.pszFault << ": " << n << " kept and free";
        }
        const long long nNext = std::atoll(counter[0].c_str());
        // The full range from 100 up to the counter's next number is rebuilt and compared, so a
        // number that was neither kept nor listed as free would show as a gap.
        std::set<long long> all;
        for (long long n = 100; n < nNext; ++n)
            all.insert(n);
        EXPECT_EQ(accounted, all) << c.pszFault;
        EXPECT_EQ(SerialOfUnit(1), 102) << c.pszFault;
        // A fault that strikes once leaves no gap at all.
        if (std::string(c.pszFault).rfind("error-on-chunk", 0) == 0) {
            // Eight attempts with one failure leave seven passed units. The first set keeps 100,
            // 101 and 103; the second takes up 102 again and goes on with 104 to 106.
            EXPECT_EQ(passed, (std::set<long long>{100, 101, 102, 103, 104, 105, 106}));
        }
    }
}

// A START that differs from where the counter goes on is a usage error naming both, unless
// --serial-reset asks for it; a counter file deleted under a kept log revives no number.
TEST_F(BatchRun, StartThatDiffersFromTheCounterNeedsAReset) {
    ASSERT_EQ(Batch("sim,sim").nExit, 0);
    ASSERT_EQ(ReadFile(m_strDir + "/zelkor-serial.txt"), "102\n");
    // The log is appended to by each run, so this gives the serials of all passed units so far,
    // not just those of the last run.
    auto passedSerials = [&] {
        std::set<long long> serials;
        for (const CBatchLogLine& line : LogLines())
            if (line.bPassed)
                serials.insert(line.nSerial);
        return serials;
    };
    // The cases share one directory and must run in this order. Starting at 102 matches the
    // counter and gives 102 and 103. The reset to 101 finds 101 to 103 kept in the log and gives
    // 104 and 105. With the counter file deleted, the log alone still shows 105 as the highest, so
    // 1 is refused and 106 accepted.
    const struct {
        std::string strSerial;
        std::vector<std::string> extra;
        bool bDeleteCounter;
        int nExit;
        std::vector<std::string> named; // in the usage error
        std::set<long long> serials;    // kept in the log after the run
    } cases[] = {
        {"0x4200:100", {}, false, 2, {"starts at 100", "goes on at 102"}, {100, 101}},
        {"0x4200:7", {}, false, 2, {"starts at 7", "goes on at 102"}, {100, 101}},
        {"0x4200:102", {}, false, 0, {}, {100, 101, 102, 103}},
        // Reset: the numbers the log shows kept are still passed over.
        {"0x4200:101", {"--serial-reset"}, false, 0, {}, {100, 101, 102, 103, 104, 105}},
        {"0x4200:1",
         {},
         true,
         2,
         {"starts at 1", "is missing", "up to 105", "give 106"},
         {100, 101, 102, 103, 104, 105}},
        {"0x4200:106", {}, true, 0, {}, {100, 101, 102, 103, 104, 105, 106, 107}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strSerial);
        // The run before may have been refused without writing a new counter file; remove just
        // returns false when there is nothing to delete.
        if (c.bDeleteCounter)
            std::filesystem::remove(m_strDir + "/zelkor-serial.txt");
        const CCliResult r = Batch("sim,sim", c.extra, c.strSerial);
        EXPECT_EQ(r.nExit, c.nExit) << r.strOut << r.strErr;
        for (const std::string& strNamed : c.named)
            EXPECT_NE(r.strErr.find(strNamed), std::string::npos) << r.strErr;
        // After a refused run the set must be the same as before, which shows that no unit was
        // programmed.
        EXPECT_EQ(passedSerials(), c.serials);
    }
    // Nothing below the log's highest came back as free.
    EXPECT_EQ(ReadFile(m_strDir + "/zelkor-serial.txt"), "108\n");
}

TEST_F(BatchRun, ContinuousPortsGoOnByThemselves) {
    const CCliResult result = Batch("sim,sim", {"--continuous", "--repeat", "3"});
    ASSERT_EQ(result.nExit, 0) << result.strOut << result.strErr;
    std::set<long long> serials;
    for (const CBatchLogLine& line : LogLines())
        if (line.bPassed)
            serials.insert(line.nSerial);
    // Two ports with three units each use six numbers, without any prompt being answered between
    // units.
    EXPECT_EQ(serials, (std::set<long long>{100, 101, 102, 103, 104, 105}));
}

TEST_F(BatchRun, PortThatDoesNotOpenLeavesTheOthersGoing) {
    // The path lies in the test's own temporary directory, so no such device can exist on the
    // machine.
    const std::string strMissing = m_strDir + "/no-such-tty";
    const CCliResult result = Batch("sim," + strMissing + ",sim");
    EXPECT_EQ(result.nExit, 1) << result.strOut << result.strErr;
    EXPECT_NE(result.strErr.find("port " + strMissing + " (" + strMissing + ") does not open: not found\n"),
              std::string::npos)
        << result.strErr;
    const std::vector<CBatchLogLine> lines = LogLines();
    // The port that did not open gets no log line and uses up no serial number: the two others
    // take 100 and 101, and the counter stands at 102 with nothing free.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].bPassed && lines[1].bPassed);
    EXPECT_EQ(ReadFile(m_strDir + "/zelkor-serial.txt"), "102\n");
}

// batch is parsed with the other commands: every option of zelkor-cli before or after it, in the
// same spellings; what a batch cannot honour is refused by name.
TEST(BatchUsage, TakesTheOptionsOfEveryCommandAnywhere) {
    // The third case mixes the short forms: -yc joins a flag with an option that takes a value,
    // --rep abbreviates --repeat, and -psim has its value attached. It also puts options ahead of
    // the word batch.
    const struct {
        std::vector<std::string> args;
        int nExit;
        const char* pszOut; // the start of standard output, or of standard error for a usage error
    } cases[] = {
        {{"batch", "-p", "sim,sim", "-c", "PIC16F84A", "blank", "-y", "-q"}, 0, ""},
        {{"batch", "-p", "sim", "-c", "PIC16F84A", "blank", "--lang", "en", "-v"}, 0, "sim#1: passed\n"},
        {{"-yc", "PIC16F84A", "--lang=ru", "batch", "blank", "--rep", "1", "-psim"}, 0, "sim#1: passed\n"},
        {{"batch", "--help"}, 0, "usage: zelkor-cli batch -p PORT[,PORT...] -c CHIP"},
        {{"batch", "-p", "sim", "-c", "PIC16F84A", "blank", "-n"},
         2,
         "zelkor-cli batch: --no: batch answers OK to every box"},
        {{"batch", "-p", "sim", "-c", "PIC16F84A", "blank", "--sim-stuck", "0x10"},
         2,
         "zelkor-cli batch: the simulator's faults go with each port"},
        {{"batch", "-p", "sim", "-c", "PIC16F84A", "blank", "--repeat", "0"},
         2,
         "zelkor-cli batch: option '--repeat'"},
        {{"batch", "-p", "sim", "-c", "PIC16F84A"}, 2, "zelkor-cli batch: JOB is required"},
        {{"batch", "-p", "sim", "-c", "PIC16F84A", "--bogus", "blank"},
         2,
         "zelkor-cli batch: unknown option '--bogus'"},
    };
    CTempDir temp("zelkor-batch");
    ASSERT_TRUE(temp.IsValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CCliResult r = RunZelkorCli(c.args, temp.Path());
        EXPECT_EQ(r.nExit, c.nExit) << r.strOut << r.strErr;
        const std::string& strShown = c.nExit == 2 ? r.strErr : r.strOut;
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // searching the whole output.
        EXPECT_EQ(strShown.rfind(c.pszOut, 0), 0u) << strShown;
        // An empty prefix matches any output, so the quiet run needs its own check that nothing
        // was printed.
        if (*c.pszOut == '\0') {
            EXPECT_EQ(r.strOut, "");
        }
    }
    // The help case above compares only the first usage line, so the option is looked for
    // separately.
    EXPECT_NE(RunZelkorCli({"batch", "--help"}, temp.Path()).strOut.find("--serial-reset"),
              std::string::npos);
}

TEST(BatchUsage, RefusedBeforeAnyPortOpens) {
    const struct {
        std::vector<std::string> args;
        const char* pszMessage;
    } cases[] = {
        {{"-p", "sim", "-c", "PIC16F84A", "-f", "x.hex", "read"}, "'read' is not a batch command"},
        {{"-p", "sim", "-c", "PIC16F84A", "program"}, "program needs a HEX file"},
        {{"-p", "sim", "-c", "PIC16F84A", "--serial", "0x4200:1", "blank"},
         "--serial goes with program only"},
        {{"-p", "sim", "-c", "PIC18F452", "--continuous", "blank"}, "--continuous needs a chip"},
        {{"-p", "sim:loud=1", "-c", "PIC16F84A", "blank"}, "'loud=1' is not a simulator fault"},
        {{"-p", "COM2,COM2", "-c", "PIC16F84A", "blank"}, "port 'COM2' is listed twice"},
        {{"-p", "sim", "-c", "PIC99", "blank"}, "unknown chip 'PIC99'"},
        {{"-p", "sim", "-c", "PIC16F84A", "-f", "none.hex", "program"},
         "cannot read the HEX file 'none.hex'"},
        {{"-p", "sim", "-c", "PIC16F84A", "-f", "end.hex", "--serial", "0x4201:1", "program"},
         "must be even"},
        // PIC16F84A: 64 EEPROM bytes, the last at 0x427E.
        {{"-p", "sim", "-c", "PIC16F84A", "-f", "end.hex", "--serial", "0x427E:1", "program"},
         "serial number byte at 0x4280 lies outside the memories of PIC16F84A"},
    };
    CTempDir temp("zelkor-batch");
    ASSERT_TRUE(temp.IsValid());
    // The file holds nothing but an end record. That makes it readable, so the cases with a bad
    // serial address get past the file check and fail on the address itself.
    std::ofstream(temp.Path() + "/end.hex") << ":00000001FF\r\n";
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "batch");
        const CCliResult result = RunZelkorCli(args, temp.Path());
        // Exit code 2 marks a usage error, unlike the 1 that a batch with failed units returns.
        EXPECT_EQ(result.nExit, 2) << c.pszMessage;
        EXPECT_NE(result.strErr.find(c.pszMessage), std::string::npos) << result.strErr;
        // No log file may exist, as a sign that the command was refused before any unit was
        // handled.
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/zelkor-batch.log")) << c.pszMessage;
    }
}

} // namespace
