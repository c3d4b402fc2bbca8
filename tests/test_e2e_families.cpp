// zelkor-cli on the built-in simulator, one chip of each family, as a user runs it: blank check of
// the erased chip, program, verify, read, blank check again, erase where the chip has it, and a
// last blank check. Every final text and exit status is checked, and Read.txt is checked cell by
// cell against the HEX file (cells the file leaves out must read erased).
#include "platform/Directory.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Expected from families 1 to 4, whose output closes with one result line per supply voltage. The
// final line feed is left out because ExpectFinal appends it.
const char* const kPicLoaded =
    "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК";
// Expected from families 5 to 9, which report a single verification pass.
const char* const kOtherLoaded = "HEX файл успешно загружен\n\nПроверка:     ОК";
const char* const kMatch = "Данные в HEX файле и памяти МК совпадают.";
// Goes in front of pszBlank for families 1 to 8. The double space belongs to the text and is
// compared literally.
const char* const kBlankHead = "Проверка чистоты памяти  окончена\n";
const char* const kNotAll = " (кроме указаных ячеек)";

// One row of the end-to-end run. The rows are filled by position, so a field added in the middle
// shifts the values of every row below.
struct FamilyCase {
    const char* pszName; // test name
    const char* pszChip;
    const char* pszHex; // below tests/fixtures/e2e
    bool bLfOnly;       // give the file with LF line ends
    // Selects most of the expectations: 12-bit words up to 2, 14-bit for 3 and 4, 16-bit above; ID
    // and configuration entries up to 6; a STATUS line for 9.
    int nFamily;
    // Counts bytes when bByteCells is set and 16-bit cells otherwise, so the dump holds nCells or
    // 2 * nCells bytes.
    unsigned nCells; // program words or memory cells
    unsigned nData;  // data EEPROM bytes
    // Sets the number of report entries for families 5 and 6 only. Below that the report has a
    // single CFG entry, even for the PIC16F88 with its two words.
    unsigned nCfg;   // configuration words
    bool bByteCells;
    // Exact length of Read.txt. For the PIC16F84A: 128 dump lines of 49 characters give 6272, the
    // data section adds 5 + 8 * 49 = 397, and five entries of 10 add 50, of which 2 are the line
    // break already counted with the last dump line: 6717.
    size_t nReportSize;
    // Null for family 9. BlankText returns a fixed text for those chips before it would build a
    // string from this pointer.
    const char* pszBlank;           // blank check result of an erased chip
    // Run in the order given. When empty, the test ends after the blank check of the programmed
    // chip.
    std::vector<std::string> erase; // erase commands that bring the chip back to blank
    std::vector<std::string> extra; // further options of the program command
    // Must agree with the --spi-status names in extra: wpen is 0x80, bp1 0x08 and bp0 0x04, so all
    // three together give 0x8C.
    int nStatusByte;                // family 9: STATUS written after programming
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FamilyCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const FamilyCase& c, std::ostream* pOut) {
    *pOut << c.pszChip;
}

// The local static is built on the first call, so the list is ready whenever GoogleTest asks for
// the parameters, whatever the order of static initialization.
const std::vector<FamilyCase>& Cases() {
    static const std::vector<FamilyCase> cases = {
        {"Pic16c54c",
         "PIC16C54C",
         "pic16c54c.hex",
         true,
         1,
         512,
         0,
         1,
         false,
         3184,
         "Память программ чистая\nЯчейки ID чистые\n\nCFG=0xFFF",
         {},
         {},
         0},
        {"Pic12c508a",
         "PIC12C508A",
         "pic12c508a.hex",
         false,
         2,
         512,
         0,
         1,
         false,
         3184,
         "Память программ чистая\nЯчейки ID чистые\n\nCFG=0xFFF",
         {},
         {},
         0},
        {"Pic16f74",
         "PIC16F74",
         "pic16f74.hex",
         false,
         3,
         2048,
         0,
         1,
         false,
         12592,
         "Память программ чистая\nЯчейки ID чистые\n\nCFG=0x3FFF",
         {"erase-cfg"},
         {},
         0},
        {"Pic16f84a",
         "PIC16F84A",
         "pic16f84a.hex",
         false,
         4,
         1024,
         64,
         1,
         false,
         6717,
         "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые\n\nCFG=0x3FFF",
         {"erase-cfg", "erase-dm"},
         {},
         0},
        {"Pic16f877a",
         "PIC16F877A",
         "pic16f877a.hex",
         true,
         4,
         8192,
         256,
         1,
         false,
         51797,
         "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые\n\nCFG=0x3FFF",
         {"erase-cfg", "erase-dm"},
         {},
         0},
        // Two configuration words: the report ends after the last entry written.
        {"Pic16f88",
         "PIC16F88",
         "pic16f88.hex",
         false,
         4,
         4096,
         256,
         2,
         false,
         26709,
         "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые\n\nCFG=0x3FFF",
         {"erase-cfg", "erase-dm"},
         {},
         0},
        {"Pic18f452",
         "PIC18F452",
         "pic18f452.hex",
         false,
         5,
         16384,
         256,
         7,
         false,
         102033,
         "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые\nБайты конфигурации чистые",
         {"erase-cfg", "erase-dm"},
         {},
         0},
        {"Pic18f452Lf",
         "PIC18F452",
         "pic18f452.hex",
         true,
         5,
         16384,
         256,
         7,
         false,
         102033,
         "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые\nБайты конфигурации чистые",
         {},
         {},
         0},
        {"Pic18c452",
         "PIC18C452",
         "pic18c452.hex",
         false,
         6,
         16384,
         0,
         4,
         false,
         100430,
         "Память программ чистая\nЯчейки ID чистые\nБайты конфигурации чистые",
         {},
         {},
         0},
        // Word by word (128 cells), from a CR LF and from an LF file.
        {"At24c01", "AT24C01", "at24c01.hex", false, 7, 128, 0, 0, true, 392, "Память чистая", {}, {}, 0},
        {"At24c01Lf", "AT24C01", "at24c01.hex", true, 7, 128, 0, 0, true, 392, "Память чистая", {}, {}, 0},
        {"I2c2k", "I2C 2Kx8", "i2c2k.hex", false, 7, 2048, 0, 0, true, 6272, "Память чистая", {}, {}, 0},
        {"Mkw256x16",
         "MKW 256x16",
         "mkw256x16.hex",
         false,
         8,
         256,
         0,
         0,
         false,
         1568,
         "Память чистая",
         {"erase-dm"},
         {},
         0},
        {"Spi256",
         "SPI 256x8",
         "spi256.hex",
         false,
         9,
         256,
         0,
         0,
         true,
         794,
         nullptr,
         {},
         {"--spi-status", "bp0"},
         0x04},
        {"Spi128k",
         "SPI 128Kx8",
         "spi128k.hex",
         true,
         9,
         131072,
         0,
         0,
         true,
         401418,
         nullptr,
         {},
         {"--spi-status", "wpen,bp1,bp0"},
         0x8C},
        {"I2c64k", "I2C 64Kx8", "i2c64k.hex", false, 9, 65536, 0, 0, true, 200714, nullptr, {}, {}, 0},
    };
    return cases;
}

// Binary mode keeps CR LF as two characters, which the report's size and offsets count on. A file
// that cannot be opened yields an empty string; the callers catch that with their own checks.
std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data bytes of a HEX text (CR LF or LF) by full address, type-04 records giving bits 16-31.
std::map<uint32_t, uint8_t> HexBytes(const std::string& strText) {
    // An address missing from the map means that the file leaves the cell out; the checker then
    // expects the erased value. A later record replaces bytes already stored at the same address.
    std::map<uint32_t, uint8_t> bytes;
    uint32_t nUpper = 0;
    // stoul throws on text that is not hexadecimal, so a damaged fixture fails the test and is not
    // taken for zeros.
    auto field = [&](size_t nAt, size_t nDigits) {
        return static_cast<uint32_t>(std::stoul(strText.substr(nAt, nDigits), nullptr, 16));
    };
    // Records are found by their colon and not by lines, which makes the line ends irrelevant.
    for (size_t nPos = strText.find(':'); nPos != std::string::npos; nPos = strText.find(':', nPos + 1)) {
        // Counted from the colon: length at 1, address at 3, type at 7, data from 9. In
        // ":020000040001F9" the type is 4 and the data 0001, so nUpper becomes 0x10000 for the
        // records that follow.
        const uint32_t nCount = field(nPos + 1, 2), nAddr = field(nPos + 3, 4), nType = field(nPos + 7, 2);
        if (nType == 1)
            break;
        if (nType == 4)
            nUpper = field(nPos + 9, 4) << 16;
        else
            for (uint32_t i = 0; i < nCount; ++i)
                bytes[nUpper + nAddr + i] = static_cast<uint8_t>(field(nPos + 9 + 2 * i, 2));
    }
    return bytes;
}

// Checks Read.txt against the HEX bytes the chip was programmed with: the layout of every dump
// line, every cell's value, the entries and the STATUS line.
class CReportChecker {
public:
    // The three arguments are kept as references and must outlive the call of Check.
    CReportChecker(const FamilyCase& c, const std::string& strReport, const std::map<uint32_t, uint8_t>& hex)
        : m_c(c), m_strReport(strReport), m_hex(hex) {}

    // Walks the report from front to back, with nEnd as the end of the part already checked. The
    // size is asserted first because a short report would make the later substr calls throw.
    void Check() {
        ASSERT_EQ(m_strReport.size(), m_c.nReportSize);
        const unsigned nDumpBytes = m_c.bByteCells ? m_c.nCells : 2 * m_c.nCells;
        CheckDump(0, nDumpBytes, [&](unsigned k) { return MemoryByte(k); });
        // A dump line has 49 characters: 5 address digits, 3 spaces, 32 data digits, 7 spaces
        // between the byte pairs, and CR LF.
        size_t nEnd = 49 * (nDumpBytes / 16);
        if (m_c.nData) {
            EXPECT_EQ(m_strReport.substr(nEnd, 5), "DM:\r\n");
            // HEX address of the first data EEPROM byte: 0x4200 for the PIC16 parts of family 4,
            // 0xF00000 for the PIC18 parts of family 5.
            const uint32_t nBase = m_c.nFamily == 4 ? 0x4200 : 0xF00000;
            // Each EEPROM byte is dumped as a 16-bit cell with a zero high byte, and the file
            // gives it a word of two addresses. For e = 5, the low half of the third cell, the
            // byte comes from nBase + 4, which is 0x4204 in family 4.
            CheckDump(nEnd + 5, 2 * m_c.nData,
                      [&](unsigned e) { return e % 2 ? ByteOr(nBase + e - 1, 0xFF) : 0x00; });
            nEnd += 5 + 49 * (2 * m_c.nData / 16);
        }
        // Steps back over the CR LF of the last dump line, because an entry is matched together
        // with the line break in front of it.
        if (m_c.nFamily <= 6)
            CheckEntries(nEnd - 2);
        if (m_c.nFamily == 9) {
            char szStatus[16];
            std::snprintf(szStatus, sizeof szStatus, "STATUS  %02X", m_c.nStatusByte);
            // Compared up to the end of the report, so neither a line break nor anything else may
            // follow STATUS.
            EXPECT_EQ(m_strReport.substr(nEnd), szStatus);
        }
    }

private:
    // nErased is what to return for an address the file leaves out. CheckEntries passes -1, which
    // no byte can equal, to learn that the value is unknown.
    int ByteOr(uint32_t nAddr, int nErased) const {
        const auto it = m_hex.find(nAddr);
        return it == m_hex.end() ? nErased : it->second;
    }
    // Dump byte k of the memory: 16-bit cells high byte first; cells the file leaves out erased.
    int MemoryByte(unsigned k) const {
        // A byte-wide cell also takes two addresses in the HEX file, with its data at the even
        // one: cell 0x101 is at 0x202.
        if (m_c.bByteCells)
            return ByteOr(2 * k, 0xFF);
        const unsigned nWordBits = m_c.nFamily <= 2 ? 12 : m_c.nFamily <= 4 ? 14 : 16;
        // Bits above the word width read as zero even in an erased cell: the high byte is 0x0F for
        // 12-bit words, 0x3F for 14-bit and 0xFF for 16-bit.
        const int nErasedHigh = 0xFF >> (16 - nWordBits);
        // The file stores the low byte first and the dump prints the high byte first, so the pair
        // is swapped: dump byte 0 comes from address 1 and dump byte 1 from address 0.
        return k % 2 ? ByteOr(k - 1, 0xFF) : ByteOr(k + 1, nErasedHigh);
    }
    // Builds each line afresh and compares it as a whole. expected maps a byte index within this
    // dump to its value; the printed address is that same index and so restarts at 00000 for the
    // data section.
    template <typename F> void CheckDump(size_t nStart, unsigned nBytes, F expected) {
        for (unsigned nLine = 0; nLine < nBytes / 16; ++nLine) {
            char szExpected[64];
            int n = std::snprintf(szExpected, sizeof szExpected, "%05X   ", 16 * nLine);
            // A space goes before each even byte but the first, which groups the bytes in pairs.
            for (unsigned j = 0; j < 16; ++j)
                n += std::snprintf(szExpected + n, sizeof szExpected - static_cast<size_t>(n), "%s%02X",
                                   j && j % 2 == 0 ? " " : "", expected(16 * nLine + j));
            std::snprintf(szExpected + n, sizeof szExpected - static_cast<size_t>(n), "\r\n");
            const std::string strLine = m_strReport.substr(nStart + 49 * nLine, 49);
            if (strLine != szExpected) {
                ADD_FAILURE() << "dump line at offset " << nStart + 49 * nLine << "\n  got " << strLine
                              << "\n want " << szExpected;
                return; // one line tells the fault; the rest would repeat it
            }
        }
    }
    // The ID and configuration entries: only the bytes the file holds are known.
    void CheckEntries(size_t nStart) {
        // Bits of CF1 to CF7 that a read of family 5 can return; the others must come back as zero
        // whatever the file holds. With 0x0183 for CF3 the file's high byte is masked by 0x01 and
        // its low byte by 0x83.
        static const unsigned kMask18F[7] = {0x2700, 0x0F0F, 0x0183, 0x0085, 0xC0FF, 0xE0FF, 0x40FF};
        const bool bPic18 = m_c.nFamily >= 5;
        const unsigned nEntries = 4 + (bPic18 ? m_c.nCfg : 1);
        for (unsigned j = 0; j < nEntries; ++j) {
            std::string strName = j < 4    ? "ID" + std::to_string(j)
                                  : bPic18 ? "CF" + std::to_string(j - 3)
                                           : "CFG";
            // An entry takes 10 characters: CR LF, a three-character name, the equals sign and
            // four digits.
            const size_t nAt = nStart + 10 * j;
            // A wrong name ends the check here, since the digits after it would belong to
            // something else.
            ASSERT_EQ(m_strReport.substr(nAt, 6), "\r\n" + strName + "=") << "entry " << j;
            uint32_t nLow;
            // HEX address of the entry's low byte. ID entries start at 0x200000 and configuration
            // entries at 0x300000, two bytes apart, so CF2 (j = 5) is at 0x300002.
            if (bPic18)
                nLow = (j < 4 ? 0x200000 : 0x300000) + 2 * (j < 4 ? j : j - 4);
            else if (j < 4)
                nLow = (m_c.nFamily <= 2 ? 2 * m_c.nCells : 0x4000) + 2 * j;
            else
                nLow = m_c.nFamily <= 2 ? 0x1FFE : 0x400E;
            const unsigned nMask = m_c.nFamily == 5 && j >= 4 ? kMask18F[j - 4] : 0xFFFF;
            const auto nRead = std::stoul(m_strReport.substr(nAt + 6, 4), nullptr, 16);
            // The halves are compared separately because a file may hold just one byte of a word.
            for (int nHalf = 0; nHalf < 2; ++nHalf) {
                const int nFile = ByteOr(nLow + nHalf, -1);
                if (nFile >= 0) {
                    EXPECT_EQ((nRead >> (8 * nHalf)) & 0xFF, (nFile & (nMask >> (8 * nHalf))) & 0xFF)
                        << strName << " byte " << nHalf;
                }
            }
        }
        // The last entry must also end the report, with no line break after it.
        EXPECT_EQ(m_strReport.size(), nStart + 10 * nEntries);
    }

    const FamilyCase& m_c;
    const std::string& m_strReport;
    const std::map<uint32_t, uint8_t>& m_hex;
};

// A new fixture object, and so a new temporary directory, serves each test. The commands of one
// test are separate runs that share the chip only through chip.sim there, so their order matters.
class E2eFamilies : public ::testing::TestWithParam<FamilyCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        const FamilyCase& c = GetParam();
        m_strHexText = ReadFile(std::string(ZELKOR_FIXTURES) + "/e2e/" + c.pszHex);
        ASSERT_FALSE(m_strHexText.empty()) << c.pszHex;
        // The CRs are removed from the kept text too, so the file given to the CLI and the bytes
        // the report is checked against have one source.
        if (c.bLfOnly)
            std::erase(m_strHexText, '\r');
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before a command opens it.
        std::ofstream(m_strDir + "/chip.hex", std::ios::binary) << m_strHexText;
    }
    // Runs one command on the chip whose memory lives in the state file of the temp directory.
    CCliResult Run(const std::string& strCommand, const std::vector<std::string>& extra = {}) {
        // chip.sim and chip.hex are relative names and depend on the CLI being run with m_strDir
        // as its directory.
        std::vector<std::string> args = {"--port",           "sim", "--sim-state", "chip.sim", "-c",
                                         GetParam().pszChip, "-f",  "chip.hex",    "-y"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(strCommand);
        return RunZelkorCli(args, m_strDir);
    }
    // The blank check's full result text for this chip when erased.
    std::string BlankText(const FamilyCase& c) const {
        // Family 9 has no heading line and adds the STATUS register, which must be zero on an
        // erased chip.
        if (c.nFamily == 9)
            return "Память чистая, регистр STATUS=0x0";
        return std::string(kBlankHead) + c.pszBlank;
    }
    // Compares the exit status and the end of the output only, since dialogue and progress come
    // before the result. The size test has to stay first: with an output shorter than the tail the
    // unsigned subtraction would wrap around.
    void ExpectFinal(const CCliResult& r, int nExit, const std::string& strText, const char* pszStep) {
        EXPECT_EQ(r.nExit, nExit) << pszStep << "\n" << r.strOut << r.strErr;
        const std::string strTail = strText + "\n";
        EXPECT_TRUE(r.strOut.size() >= strTail.size() &&
                    r.strOut.compare(r.strOut.size() - strTail.size(), strTail.size(), strTail) == 0)
            << pszStep << ": want the output to end with\n"
            << strTail << "got\n"
            << r.strOut;
    }

    CTempDir m_temp{"zelkor-e2e"};
    // Initialized from m_temp, which therefore has to be declared before it.
    const std::string m_strDir = m_temp.Path();
    std::string m_strHexText;
};

TEST_P(E2eFamilies, BlankProgramVerifyReadEraseAsAUserDoes) {
    const FamilyCase& c = GetParam();
    // There is no state file yet, so this run also shows that the simulator starts with an erased
    // chip.
    ExpectFinal(Run("blank"), 0, BlankText(c), "blank check of the erased chip");
    ExpectFinal(Run("program", c.extra), 0, c.nFamily <= 4 ? kPicLoaded : kOtherLoaded, "program");
    ExpectFinal(Run("verify"), 0, kMatch, "verify");

    const CCliResult read = Run("read");
    // The path as the system writes it (its own separator).
    ExpectFinal(read, 0, "Чтение завершено.\n" + JoinPath(m_strDir, "Read.txt"), "read");
    // The report and the byte map are temporaries that the checker refers to. They live until the
    // end of this full statement, so Check must be called within it and not on a named checker
    // later.
    CReportChecker(c, ReadFile(m_strDir + "/Read.txt"), HexBytes(m_strHexText)).Check();

    const CCliResult blank = Run("blank");
    EXPECT_EQ(blank.nExit, 1) << blank.strOut;
    // Searched for anywhere in the output, because lines about other regions or the STATUS text
    // can follow it.
    const std::string strWritten = c.nFamily == 9   ? std::string("Память чистая") + kNotAll
                                   : c.nFamily >= 7 ? std::string("Память чистая") + kNotAll
                                                    : std::string("Память программ чистая") + kNotAll;
    EXPECT_NE(blank.strOut.find(strWritten), std::string::npos) << blank.strOut;
    if (c.nFamily == 9) {
        char szStatus[40];
        // No zero padding here, unlike in the report: a STATUS of 0x04 appears as 0x4 on the
        // console and as 04 in Read.txt.
        std::snprintf(szStatus, sizeof szStatus, ", регистр STATUS=0x%X\n", c.nStatusByte);
        EXPECT_NE(blank.strOut.find(szStatus), std::string::npos) << blank.strOut;
    }

    if (c.erase.empty())
        return;
    // A chip with data EEPROM needs both commands: erase-cfg clears program memory, ID and CFG,
    // and erase-dm clears the data.
    for (const std::string& strErase : c.erase) {
        const CCliResult r = Run(strErase);
        EXPECT_EQ(r.nExit, 0) << strErase << "\n" << r.strOut << r.strErr;
    }
    ExpectFinal(Run("blank"), 0, BlankText(c), "blank check after the erase");
}

// GoogleTest wants unique names without spaces, so pszName is used and not the chip name: "I2C
// 2Kx8" would be refused, and the PIC18F452 occurs twice.
INSTANTIATE_TEST_SUITE_P(OneChipPerFamily, E2eFamilies, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.pszName); });

// A verification against a file that differs from the chip in one cell of each region names the
// cell with its region's title and exits 1.
TEST(E2eVerify, OneChangedCellPerRegionIsNamed) {
    // nAddr and byValue describe a single byte, while pszText names the whole cell. Putting 0x2F
    // at 0x4011 changes the high byte of the word at 0x4010, so the box shows address 0x4010 and
    // 0x2FFC against 0x3FFC.
    struct Region {
        const char* pszChip;
        const char* pszHex;
        uint32_t nAddr; // HEX byte address of the changed byte
        unsigned byValue;
        const char* pszText; // the box text
    };
    const Region regions[] = {
        {"PIC16F84A", "pic16f84a.hex", 0x0012, 0x77,
         "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x12\nСчитываются из HEX файла  0x977\n"
         "Считываются из памяти     0x986"},
        {"PIC16F84A", "pic16f84a.hex", 0x4204, 0x11,
         "Проверка.\nНе совпадают данные в ПД!\n\nАдрес (в HEX файле):  0x4204\nСчитываются из HEX файла  "
         "0x11\nСчитываются из памяти     0xA2"},
        {"PIC16F84A", "pic16f84a.hex", 0x4002, 0x05,
         "Проверка.\nНе совпадает ID!\n\nАдрес (в HEX файле):  0x4002\nСчитываются из HEX файла  0x5\n"
         "Считываются из памяти     0xF"},
        {"PIC16F88", "pic16f88.hex", 0x4011, 0x2F,
         "Проверка.\nНе совпадает CFG!\n\nАдрес (в HEX файле):  0x4010\nСчитываются из HEX файла  0x2FFC\n"
         "Считываются из памяти     0x3FFC"},
        {"PIC16C54C", "pic16c54c.hex", 0x1FFE, 0xF8,
         "Не совпадает CFG!\n\nАдрес (в HEX файле):  0x1FFE\nСчитываются из HEX файла  0xFF8\n"
         "Считываются из памяти     0xFF9"},
        {"PIC18F452", "pic18f452.hex", 0xF00002, 0x99,
         "Проверка.\nНе совпадают данные в ПД!\n\nАдрес (в HEX файле):  0xF00002\nСчитываются из HEX файла  "
         "0x99\nСчитываются из памяти     0xC2"},
        // The file word unmasked, as it stands in the file.
        {"PIC18F452", "pic18f452.hex", 0x300003, 0x0A,
         "Проверка.\nНе совпадает CFG!\n\nАдрес (в HEX файле):  0x300002\nСчитываются из HEX файла  0xA06\n"
         "Считываются из памяти     0xE06"},
        {"I2C 2Kx8", "i2c2k.hex", 0x0202, 0x21,
         "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x202\nСчитываются из HEX файла  0x21\n"
         "Считываются из памяти     0x30"},
    };
    // A directory per region gives each one a fresh chip, so nothing programmed for the region
    // before can show up as a mismatch.
    for (const Region& r : regions) {
        const CTempDir dir("zelkor-e2e");
        ASSERT_TRUE(dir.IsValid());
        const std::string strDir = dir.Path();
        const std::string strFixture = std::string(ZELKOR_FIXTURES) + "/e2e/" + r.pszHex;
        const std::vector<std::string> common = {"--port", "sim",     "--sim-state", "chip.sim",
                                                 "-c",     r.pszChip, "-y"};
        auto run = [&](const std::string& strHex, const char* pszCommand) {
            std::vector<std::string> args = common;
            args.insert(args.end(), {"-f", strHex, pszCommand});
            return RunZelkorCli(args, strDir);
        };
        // The chip is programmed once from the unchanged fixture; both verifications below compare
        // against that state.
        ASSERT_EQ(run(strFixture, "program").nExit, 0) << r.pszChip;

        // The same file with one data byte changed and its record's checksum mended.
        std::string strText = ReadFile(strFixture);
        uint32_t nUpper = 0;
        bool bChanged = false;
        for (size_t nPos = strText.find(':'); nPos != std::string::npos && !bChanged;
             nPos = strText.find(':', nPos + 1)) {
            // Reads strText by reference, so after the replacement below it returns the new byte.
            auto field = [&](size_t nAt) {
                return static_cast<unsigned>(std::stoul(strText.substr(nAt, 2), nullptr, 16));
            };
            const unsigned nCount = field(nPos + 1), nAddr = field(nPos + 3) << 8 | field(nPos + 5);
            const unsigned nType = field(nPos + 7);
            if (nType == 4)
                nUpper = (field(nPos + 9) << 24) | (field(nPos + 11) << 16);
            // Looks for the data record whose range covers nAddr; the upper half from the last
            // type-04 record counts, as for 0xF00002.
            if (nType != 0 || r.nAddr < nUpper + nAddr || r.nAddr >= nUpper + nAddr + nCount)
                continue;
            char szByte[3];
            std::snprintf(szByte, sizeof szByte, "%02X", r.byValue);
            strText.replace(nPos + 9 + 2 * (r.nAddr - nUpper - nAddr), 2, szByte);
            // Summed after the new byte is in place, over length, address, type and data, which
            // are 4 + nCount bytes. The checksum is the two's complement: in ":020000003412B8" the
            // sum is 0x48 and 0x100 - 0x48 is 0xB8. The outer mask turns 0x100 into 00 when the
            // sum is zero.
            unsigned nSum = 0;
            for (unsigned i = 0; i < 4 + nCount; ++i)
                nSum += field(nPos + 1 + 2 * i);
            std::snprintf(szByte, sizeof szByte, "%02X", (0x100 - (nSum & 0xFF)) & 0xFF);
            strText.replace(nPos + 9 + 2 * nCount, 2, szByte);
            bChanged = true;
        }
        // Without this a fixture that lacks the address would be verified unchanged, and the
        // failure would seem to come from the CLI.
        ASSERT_TRUE(bChanged) << r.pszChip << " " << std::hex << r.nAddr;
        // The mismatch is re-read from the file by character offsets: CR LF and LF files alike.
        for (const bool bLf : {false, true}) {
            std::string strChanged = strText;
            if (bLf)
                std::erase(strChanged, '\r');
            std::ofstream(strDir + "/changed.hex", std::ios::binary) << strChanged;
            const CCliResult v = run("changed.hex", "verify");
            EXPECT_EQ(v.nExit, 1) << v.strOut;
            // The answer line is part of the searched text: the box must take OK, so that the
            // verification runs on to its closing message.
            EXPECT_NE(v.strOut.find(std::string(r.pszText) + "\n[OK*] [Cancel] -> OK\n"), std::string::npos)
                << r.pszChip << (bLf ? " (LF)\n" : "\n") << v.strOut;
            EXPECT_NE(
                v.strOut.find("Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.\n"),
                std::string::npos)
                << v.strOut;
        }
    }
}

// The blank scan of a chip above 0x10000 bytes of span reports cells by a 16-bit count; the
// cells must still be named at their own addresses.
TEST(E2eBlank, CellsOfLargeChipsAreNamedAtTheirAddresses) {
    struct Case {
        const char* pszChip;
        std::string strHex; // path of the file to program
        std::vector<std::string> texts;
    };
    const std::string strFixtures = std::string(ZELKOR_FIXTURES) + "/e2e/";
    const CTempDir dir("zelkor-e2e");
    ASSERT_TRUE(dir.IsValid());
    const std::string strDir = dir.Path();
    // PIC18F8720: words 0 and 0x8000 (HEX 0x10000). Its reports carry 16 bits of distance only, so
    // the host places each report in the first 64 KB of span after the one before.
    std::ofstream(strDir + "/p18.hex", std::ios::binary)
        << ":020000000000FE\r\n:020000040001F9\r\n:020000003412B8\r\n:00000001FF\r\n";
    const Case cases[] = {
        {"SPI 128Kx8",
         strFixtures + "spi128k.hex",
         {"По адресу 0x0 содержится байт 0x73\n", "По адресу 0x7FF8 содержится байт 0x6D\n",
          "По адресу 0x1FFFF содержится байт 0x74\n"}},
        {"I2C 64Kx8",
         strFixtures + "i2c64k.hex",
         {"По адресу 0x0 содержится байт 0x69\n", "По адресу 0x7FF8 содержится байт 0x36\n"}},
        {"PIC18F8720",
         strDir + "/p18.hex",
         {"В памяти программ по адресу 0x0 содержится слово 0x0\n",
          "В памяти программ по адресу 0x8000 содержится слово 0x1234\n"}},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        std::filesystem::remove(strDir + "/chip.sim", ec);
        const std::vector<std::string> chip = {"--port", "sim",     "--sim-state", "chip.sim",
                                               "-c",     c.pszChip, "-y"};
        std::vector<std::string> args = chip;
        args.insert(args.end(), {"-f", c.strHex, "program"});
        ASSERT_EQ(RunZelkorCli(args, strDir).nExit, 0) << c.pszChip;
        args = chip;
        // Every report shown, not only the first ones.
        args.insert(args.end(), {"--max-reports", "1000000", "blank"});
        const std::string strOut = RunZelkorCli(args, strDir).strOut;
        for (const std::string& strText : c.texts)
            EXPECT_NE(strOut.find(strText), std::string::npos) << c.pszChip << ": " << strText;
    }
}

} // namespace
