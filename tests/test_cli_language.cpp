// zelkor-cli in English and in Russian: --lang and the environment choose the texts of the boxes
// and the status area; the exit status and the exchange with the programmer stay the same.
#include "support/CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A small PIC16F84A program, and a file that differs from it in the first word.
const char* const kHexA = ":08000000013086000328000016\r\n:02400E00F13F80\r\n:00000001FF\r\n";
// Words are stored low byte first: the data starts 02 30, which is 0x3002, where kHexA has 01 30,
// 0x3001. The data sum grows by one, so the record's checksum drops from 16 to 15.
const char* const kHexB = ":08000000023086000328000015\r\n:02400E00F13F80\r\n:00000001FF\r\n";

// The texts of the three operations on the chip programmed from kHexA, in each language.
const char* const kMismatchRu = "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x0\n"
                                "Считываются из HEX файла  0x3002\nСчитываются из памяти     0x3001\n";
// 0x3002 comes from b.hex, the file being verified, and 0x3001 from the chip, which SetUp
// programmed from a.hex.
const char* const kMismatchEn = "Check.\nThe data do not match!\n\nAddress (in the HEX file):  0x0\n"
                                "Read from the HEX file  0x3002\nRead from the memory    0x3001\n";
// The test keeps its traces by position in this table. The blank row holds only the first report:
// the program's other three words, 0x0086, 0x2803 and 0x0000, are not erased either, so more
// reports follow before the closing text.
const struct {
    const char* pszCommand;
    int nExit;
    std::string strRussian; // the whole standard output but a read's last line, the report's path
    std::string strEnglish;
} kOperations[] = {
    {"read", 0, "Чтение.\nЧтение завершено.\n", "Reading.\nReading complete.\n"},
    {"verify", 1,
     std::string("Сверка.\n") + kMismatchRu +
         "[OK*] [Cancel] -> OK\nДанные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.\n",
     std::string("Verifying.\n") + kMismatchEn +
         "[OK*] [Cancel] -> OK\nThe data in the HEX file and in the microcontroller's memory match, except "
         "those "
         "reported.\n"},
    {"blank", 1,
     "Проверка чистой памяти.\nВ памяти программ по адресу 0x0 содержится слово 0x3001\n"
     "[OK*] [Cancel] -> OK\n",
     "Blank check.\nIn the program memory the address 0x0 holds the word 0x3001\n[OK*] [Cancel] -> OK\n"},
};
// The end of the blank check, compared apart from its start because of the reports between them.
// CFG is the last data record of kHexA: bytes F1 3F at byte address 0x400E, the word 0x3FF1.
const char* const kBlankEndRu =
    "Проверка чистоты памяти  окончена\nПамять программ чистая (кроме указаных ячеек)\n"
    "Память данных чистая\nЯчейки ID чистые\n\nCFG=0x3FF1\n";
const char* const kBlankEndEn =
    "Blank check  finished\nThe program memory is blank (except the cells reported)\n"
    "The data memory is blank\nThe ID cells are blank\n\nCFG=0x3FF1\n";

class CliLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        std::ofstream(Path("a.hex"), std::ios::binary) << kHexA;
        std::ofstream(Path("b.hex"), std::ios::binary) << kHexB;
        ASSERT_EQ(Run("program", {"-y", "-f", Path("a.hex")}, {}).nExit, 0);
    }
    std::string Path(const char* pszName) const { return m_strDir + "/" + pszName; }
    std::string ReadText(const char* pszName) const {
        std::ifstream in(Path(pszName), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // One operation on the simulated chip, its exchange traced into trace.txt.
    CCliResult Run(const std::string& strCommand, std::vector<std::string> args,
                   const std::vector<std::string>& env) {
        // The common options go in front of the caller's. The traces can be compared only if each
        // run starts trace.txt anew.
        args.insert(args.begin(), {"--port", "sim", "-c", "PIC16F84A", "--no-settings", "--sim-state",
                                   Path("chip.hex"), "--trace", Path("trace.txt")});
        // Only verify gets b.hex, so exactly one word differs and one mismatch is reported; read
        // and blank need no file.
        if (strCommand == "verify")
            args.insert(args.end(), {"-f", Path("b.hex")});
        args.push_back(strCommand);
        return RunZelkorCli(args, m_strDir, env);
    }
    CTempDir m_temp{"zelkor-clilang"};
    // Declared after m_temp because members are initialised in order of declaration and this one
    // reads m_temp.
    const std::string m_strDir = m_temp.Path();
};

TEST_F(CliLanguage, TextsFollowTheLanguageTheResultsDoNot) {
    // The rows fix the precedence: --lang beats the environment, LC_MESSAGES beats LANG, and
    // LANGUAGE beats LANG unless the locale is C, where it is ignored. A language other than
    // English, such as de, gives Russian.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool bEnglish;
    } cases[] = {
        {{}, {}, false}, // no language at all
        {{}, {"LANG=ru_RU.UTF-8"}, false},
        {{}, {"LANG=C"}, false},
        {{}, {"LANGUAGE=en", "LANG=C"}, false},
        {{}, {"LANGUAGE=de", "LANG=en_US.UTF-8"}, false},
        {{"--lang", "ru"}, {"LANG=en_US.UTF-8"}, false},
        {{"--lang", "en"}, {}, true},
        {{"--lang", "en"}, {"LANG=ru_RU.UTF-8"}, true},
        {{}, {"LANG=en_US.UTF-8"}, true},
        {{}, {"LC_MESSAGES=en_NZ.UTF-8", "LANG=ru_RU.UTF-8"}, true}, // a locale not generated here
        {{}, {"LANGUAGE=en:ru", "LANG=ru_RU.UTF-8"}, true},
    };
    // One slot for each operation, empty until the first case fills it. Read, verify and blank
    // leave the chip as it is, so all the cases can share one programmed state.
    std::vector<std::string> traces(std::size(kOperations));
    for (const auto& c : cases) {
        std::string strCase;
        for (const auto& str : c.args)
            strCase += str + " ";
        for (const auto& str : c.env)
            strCase += str + " ";
        SCOPED_TRACE(strCase);
        for (size_t i = 0; i < std::size(kOperations); ++i) {
            const auto& op = kOperations[i];
            SCOPED_TRACE(op.pszCommand);
            const CCliResult r = Run(op.pszCommand, c.args, c.env);
            EXPECT_EQ(r.nExit, op.nExit) << r.strErr;
            const std::string& strExpected = c.bEnglish ? op.strEnglish : op.strRussian;
            // Only the start is compared, as a read goes on with the report's path and a blank
            // check with further reports.
            EXPECT_EQ(r.strOut.substr(0, strExpected.size()), strExpected);
            if (std::string(op.pszCommand) == "blank") {
                const std::string strEnd = c.bEnglish ? kBlankEndEn : kBlankEndRu;
                // std::min keeps the subtraction from wrapping when the output is shorter than the
                // expected end. With 20 bytes of output the start is 20 - 20 = 0, so the
                // comparison fails normally instead of substr throwing.
                EXPECT_EQ(r.strOut.substr(r.strOut.size() - std::min(r.strOut.size(), strEnd.size())),
                          strEnd);
            }
            // The same bytes to and from the programmer whatever the language.
            const std::string strTrace = ReadText("trace.txt");
            // An empty trace would otherwise be stored as the reference and match itself.
            EXPECT_FALSE(strTrace.empty());
            // The first case, with no language set, supplies the reference that the later cases
            // must equal.
            if (traces[i].empty())
                traces[i] = strTrace;
            EXPECT_EQ(strTrace, traces[i]);
        }
    }
}

// The same de that falls back to Russian in LANGUAGE is refused as an option value, before any
// status text is printed.
TEST_F(CliLanguage, UnknownLanguageIsAUsageError) {
    const CCliResult r = Run("read", {"--lang", "de"}, {});
    EXPECT_EQ(r.nExit, 2);
    EXPECT_EQ(r.strErr, "zelkor-cli: option '--lang': 'de' is not en or ru; try 'zelkor-cli --help'\n");
    EXPECT_EQ(r.strOut, "");
}

} // namespace
