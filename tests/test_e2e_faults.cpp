// zelkor-cli and the dialog against a faulty simulated programmer or chip, with gpasm-made files:
// each fault ends the operation with its own texts and exit status, and nothing hangs.
#include "support/CliRun.h"
#include "support/SimHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Fixture(const char* pszName) {
    return std::string(ZELKOR_FIXTURES) + "/e2e/" + pszName;
}

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class E2eFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.IsValid()); }
    CCliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "sim", "--sim-state", "chip.sim"});
        return RunZelkorCli(args, m_strDir);
    }
    CTempDir m_temp{"zelkor-e2ef"};
    const std::string m_strDir = m_temp.Path();
};

const char* const kBothMismatch =
    "HEX файл загружен\nПроверка при Vddmin и Vddmax: кроме указаных в сообщениях, несовпадений нет\n";

TEST_F(E2eFaults, EachFaultEndsWithItsOwnTexts) {
    const std::string f84a = Fixture("pic16f84a.hex"), f452 = Fixture("pic18f452.hex");
    struct Case {
        std::vector<std::string> args;
        int nExit;
        std::vector<std::string> texts; // in this order in the output
    };
    const Case cases[] = {
        // A cell that does not program: its box at programming, then both verifications name it.
        {{"-c", "PIC16F84A", "-f", f84a, "-y", "--sim-stuck", "0x10", "program"},
         1,
         {"Неудается запрограммировать ячейку!\n\nАдрес (в HEX файле):  0x10\nПрограммируется слово     "
          "0x1283\nСчитывается из памяти     0x3FFF\n[OK*] [Cancel] -> OK\n",
          "Проверка при Vddmin.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x10\n",
          "Проверка при Vddmax.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x10\n", kBothMismatch}},
        {{"-c", "PIC16F84A", "-f", f84a, "-y", "--sim-weak-min", "0x4200", "program"},
         1,
         {"Проверка при Vddmin.\nНе совпадают данные в ПД!\n\nАдрес (в HEX файле):  0x4200\nСчитываются из "
          "HEX файла  0xA0\n",
          "HEX файл загружен\n\nПроверка при Vddmin: кроме указаных в сообщениях, несовпадений нет\nПроверка "
          "при Vddmax: ОК\n"}},
        {{"-c", "PIC16F84A", "-f", f84a, "-y", "--sim-weak-max", "0x07FE", "program"},
         1,
         {"Проверка при Vddmax.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x7FE\n",
          "HEX файл загружен\n\nПроверка при Vddmin:     ОК\nПроверка при Vddmax: кроме указаных в "
          "сообщениях, несовпадений нет\n"}},
        // A PIC18 configuration byte that does not program: the configuration pass and both of its
        // verifications report it; the final text is the PIC18 one.
        {{"-c", "PIC18F452", "-f", f452, "-y", "--sim-stuck", "0x300002", "program"},
         1,
         {"Неудается запрограммировать ячейку!\n\nАдрес (в HEX файле):  0x300002\n",
          "Проверка при Vddmin.\nНе совпадает CFG!\n\nАдрес (в HEX файле):  0x300002\n",
          "Проверка при Vddmax.\nНе совпадает CFG!\n\nАдрес (в HEX файле):  0x300002\n",
          "HEX файл загружен\nПроверка: кроме указаных в сообщениях, несовпадений нет\n"}},
        {{"-c", "PIC18F452", "-f", f452, "--sim-error-on-chunk", "3", "--sim-error-code", "7", "verify"},
         1,
         {"Проверка: Ошибка 7. Внешнее устройство удерживает линию sda\n[OK*] -> OK\n"}},
        // Old firmware: chips without the flag are refused before anything is read.
        {{"-c", "PIC18F452", "--sim-firmware", "2", "read"},
         1,
         {"Выбраный тип микроконтроллера или EEPROM данной версией прошивки программатора не "
          "поддерживается.\n[OK*] -> OK\n",
          "Чтение не удалось.\n"}},
        {{"-c", "PIC16F84A", "-f", f84a, "-y", "--sim-firmware", "2", "verify"},
         1,
         {"Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.\n"}},
        // The seating question is asked for PICs only; its default is Cancel.
        {{"-c", "PIC16F84A", "--sim-not-seated", "blank"},
         1,
         {"Возможно неверно установлена микросхема в сокету.\n[OK] [Cancel*] -> Cancel\n"}},
        {{"-c", "PIC16F84A", "--sim-not-seated", "-y", "blank"}, 0, {"Ячейки ID чистые\n\nCFG=0x3FFF\n"}},
        {{"-c", "I2C 2Kx8", "--sim-not-seated", "blank"},
         0,
         {"Проверка чистоты памяти  окончена\nПамять чистая\n"}},
        // A wrong set-up sum shows nothing, but is no success.
        {{"-c", "PIC16F84A", "--sim-wrong-sum", "blank"}, 1, {"Проверка чистой памяти.\n"}},
        {{"-c", "PIC18F452", "--sim-bad-checksum", "blank"},
         1,
         {"Контрольная сумма не совпала!\n[OK*] -> OK\n"}},
        {{"-c", "PIC16F84A", "--sim-bad-checksum", "-n", "read"},
         1,
         {"Контрольная сумма не совпала!\n[OK*] [Cancel] -> Cancel\nЧтение не удалось.\n"}},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        std::filesystem::remove(m_strDir + "/chip.sim", ec);
        const CCliResult r = Run(c.args);
        std::string strArgs;
        for (const std::string& str : c.args)
            strArgs += str + " ";
        EXPECT_EQ(r.nExit, c.nExit) << strArgs << "\n" << r.strOut << r.strErr;
        size_t nAt = 0;
        for (const std::string& strText : c.texts) {
            const size_t nFound = r.strOut.find(strText, nAt);
            EXPECT_NE(nFound, std::string::npos) << strArgs << "\nwant, after offset " << nAt << ":\n"
                                                 << strText << "\ngot:\n"
                                                 << r.strOut;
            nAt = nFound == std::string::npos ? nAt : nFound + strText.size();
        }
        EXPECT_EQ(r.strOut.find("HEX файл успешно загружен"), std::string::npos) << strArgs << r.strOut;
    }
}

// A PIC16F84A whose configuration word does not program: one box with OK, and the programmer must
// not be left waiting for a decision byte, which makes the closing step time out.
TEST(E2eCfgFault, OneWordChipFailsWithoutATimeOut) {
    CSimHarness h(84);
    h.m_dlg.m_nReplyTimeoutMs = 200;
    h.WriteHexFile(ReadFile(Fixture("pic16f84a.hex")));
    h.m_sim.m_faults.stuckCells = {0x400E};
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    h.Stop();
    const std::vector<std::string> boxes = h.m_host.BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1],
              "Неудается запрограммировать CFG!\nПрограммируется слово   0x3FFD\nСчитывается из памяти "
              "    0x3FFF");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(h.m_result.strText, boxes[1]);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

// A PIC16F88 whose second configuration word does not program: the user goes on past the boxes,
// but the final text must not say that the file was loaded and verified without fault.
TEST_F(E2eFaults, TwoWordChipWithAFailedCfgWordIsNoSuccess) {
    const CCliResult r =
        Run({"-c", "PIC16F88", "-f", Fixture("pic16f88.hex"), "-y", "--sim-stuck", "0x4010", "program"});
    EXPECT_NE(r.strOut.find("Неудается запрограммировать CFG!"), std::string::npos) << r.strOut;
    EXPECT_EQ(r.strOut.find("HEX файл успешно загружен"), std::string::npos) << r.strOut;
    // The box names the word that failed: word 2, 0x3F50 being word 1.
    EXPECT_EQ(r.strOut.find("Программируется слово   0x3F50"), std::string::npos) << r.strOut;
    EXPECT_EQ(r.nExit, 1) << r.strOut;
}

} // namespace
