// Verification end to end against the simulated programmer, with gpasm-made HEX files.
#include "chips/Catalogue.h"
#include "support/HexRecords.h"
#include "support/ParamNames.h"
#include "support/SimHexLoad.h"

#include <gtest/gtest.h>

namespace {

// The root directory comes from the build as a string macro, so the tests do not depend on the
// working directory.
std::string Fixture(const std::string& strName) {
    return std::string(ZELKOR_FIXTURES) + "/ops/" + strName;
}

const char kMatch[] = "Данные в HEX файле и памяти МК совпадают.";
const char kMatchExcept[] = "Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.";

// Pairs a catalogue number with a HEX file made for that chip. The number also gives the test its
// name.
struct SimCase {
    int nChip;
    const char* pszFile;
};

class VerifySim : public ::testing::TestWithParam<SimCase> {};

// The chip is filled from the very file it is then compared with, so any box or protocol error
// points at the verification itself.
TEST_P(VerifySim, ChipHoldingTheFileMatches) {
    CSimHarness h(GetParam().nChip);
    ASSERT_TRUE(LoadChipFromHex(h, Fixture(GetParam().pszFile)));
    h.Run(EOperation::kVerify);
    h.Stop();
    // GoogleTest evaluates the streamed text only when the check fails, so the first box is not
    // touched while the list is empty.
    EXPECT_TRUE(h.m_host.m_boxes.empty()) << h.m_host.m_boxes[0].strText;
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    EXPECT_EQ(h.m_host.m_strStatus, kMatch);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    EXPECT_EQ(h.m_result.strText, kMatch);
    EXPECT_EQ(h.m_host.m_comboSel[IDC_VDD_COMBO], 1);
}

INSTANTIATE_TEST_SUITE_P(Gpasm, VerifySim,
                         ::testing::Values(SimCase{84, "pic16f84a.hex"}, SimCase{112, "pic18f452.hex"},
                                           SimCase{16, "pic16c54c.hex"}),
                         [](const auto& p) { return ChipParamName(p.param.nChip); });

// One cell is changed in each of three regions. Each new value is the file's plus one, for example
// 0x3421 against 0x3420, so the messages also show which side is which.
TEST(VerifySimCells, DifferingCellsAreNamedPerRegion) {
    CSimHarness h(84);
    ASSERT_TRUE(LoadChipFromHex(h, Fixture("pic16f84a.hex")));
    // Cells are addressed as in the HEX file, two addresses to a word: 0x0202 / 2 = 0x101.
    h.m_sim.SetCellAt(0x0202, 0x3421); // program word 0x101
    h.m_sim.SetCellAt(0x4004, 0x0003); // ID2
    h.m_sim.SetCellAt(0x4202, 0x0066); // data EEPROM byte 1
    h.Run(EOperation::kVerify);
    h.Stop();

    // The boxes come in the order of the regions' addresses in the file, and a mismatch in one
    // region does not keep the later ones from being compared.
    ASSERT_EQ(h.m_host.m_boxes.size(), 3u);
    EXPECT_EQ(h.m_host.m_boxes[0].strText,
              "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x202\n"
              "Считываются из HEX файла  0x3420\nСчитываются из памяти     0x3421");
    EXPECT_EQ(h.m_host.m_boxes[1].strText, "Проверка.\nНе совпадает ID!\n\nАдрес (в HEX файле):  0x4004\n"
                                           "Считываются из HEX файла  0x2\nСчитываются из памяти     0x3");
    EXPECT_EQ(h.m_host.m_boxes[2].strText,
              "Проверка.\nНе совпадают данные в ПД!\n\nАдрес (в HEX файле):  0x4202\n"
              "Считываются из HEX файла  0x65\nСчитываются из памяти     0x66");
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    EXPECT_EQ(h.m_host.m_strStatus, kMatchExcept);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDoneWithExceptions);
}

// The weak cell differs at Vddmin alone, so of the two passes after programming the first reports
// it and the second matches.
TEST(VerifySimCells, WeakCellAtVddminSetsItsFlagAfterProgramming) {
    CSimHarness h(84);
    ASSERT_TRUE(LoadChipFromHex(h, Fixture("pic16f84a.hex")));
    h.m_sim.m_faults.weakAtVddMin = {0x0010}; // program word 8
    h.m_dlg.SetHexPath(Fixture("pic16f84a.hex"));
    ASSERT_TRUE(h.m_dlg.CheckHexFile());
    // These fields and the file check are set up by hand because VerifyHex is called directly and
    // not through Run.
    h.m_dlg.m_bFullVerify = 0;
    h.m_dlg.m_nVerifyMismatch = 0;
    EXPECT_TRUE(h.m_dlg.VerifyHex(2, FALSE));
    // The second pass must leave the flag of the first standing; the final check for 1 depends on
    // that.
    EXPECT_TRUE(h.m_dlg.VerifyHex(0, FALSE));
    h.m_dlg.ReleaseHexText();
    h.Stop();
    ASSERT_EQ(h.m_host.m_boxes.size(), 1u);
    // A reverse search limited to position 0 is a "starts with" test. The address and values after
    // the title are left open here.
    EXPECT_EQ(h.m_host.m_boxes[0].strText.rfind("Проверка при Vddmin.\nНе совпадают данные!", 0), 0u);
    EXPECT_EQ(h.m_dlg.m_nVerifyMismatch, 1);
}

// The serial EEPROMs of 64 KB and more: a cell past HEX 0xFFFF is named by its whole address.
TEST(VerifySimCells, LargeEepromCellPast64KIsNamedInFull) {
    // The 64Kx8 parts belong here too, since a byte takes two HEX addresses: 0x10014 is byte
    // 0x800A, well inside 64 KB.
    for (int nChip : {142, 143, 154, 155}) { // I2C 64Kx8, I2C 128Kx8, SPI 64Kx8, SPI 128Kx8
        CSimHarness h(nChip);
        // 0x0014 shares its low 16 bits with 0x10014 but holds 0x55. An address cut to 16 bits
        // would therefore give a wrong name or a wrong value, not pass by chance.
        const std::map<uint32_t, WORD> words = {
            {0x0014, 0x0055}, {0x10010, 0x0011}, {0x10012, 0x0022}, {0x10014, 0x0033}, {0x10016, 0x0044}};
        h.WriteHexFile(CSimHarness::HexFromWords(words));
        for (const auto& [nAddr, w] : words)
            h.m_sim.SetCellAt(nAddr, w);
        // Changed after the cells were filled from the file's words, so this is the one cell that
        // differs.
        h.m_sim.SetCellAt(0x10014, 0x34);
        h.m_host.m_boxAnswers = {kAnswerOk};
        h.Run(EOperation::kVerify);
        h.Stop();
        EXPECT_EQ(
            h.m_host.BoxTexts(),
            std::vector<std::string>{"Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x10014\n"
                                     "Считываются из HEX файла  0x33\nСчитываются из памяти     0x34"})
            << ChipRow(nChip).pszName;
        EXPECT_EQ(h.m_host.m_strStatus, kMatchExcept) << ChipRow(nChip).pszName;
        EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDoneWithExceptions) << ChipRow(nChip).pszName;
        EXPECT_TRUE(h.m_sim.m_protocolErrors.empty()) << ChipRow(nChip).pszName;
    }
}

// In contrast to the chips compared by chunks, the mismatch text itself is the final status here
// and the outcome is kFailed, not kDoneWithExceptions.
TEST(VerifySimCells, AT24C01WordByWord) {
    CSimHarness h(132);
    const std::string strHex =
        CSimHarness::HexFromWords({{0x0000, 0x0011}, {0x0002, 0x0022}, {0x0004, 0x0033}});
    h.WriteHexFile(strHex);
    h.m_sim.SetCellAt(0x0000, 0x11);
    h.m_sim.SetCellAt(0x0002, 0x22);
    h.m_sim.SetCellAt(0x0004, 0x34);
    h.Run(EOperation::kVerify);
    h.Stop();
    EXPECT_EQ(h.m_host.m_strStatus, "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x4\n"
                                    "Считываются из HEX файла  0x33\nСчитываются из памяти     0x34");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(h.m_result.strText, h.m_host.m_strStatus);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

// Word by word, a record of odd length has no second byte in its last word, and a segment base
// record carries no data.
TEST(VerifySimCells, AT24C01OddLengthRecordAfterASegmentBase) {
    CSimHarness h(FindChipByName("AT24C01"));
    // The first record is a segment base of 0. The second has five bytes, the words 0x0011 and
    // 0x0022 and a lone 0x33 at address 4.
    h.WriteHexFile(":020000020000FC\r\n:05000000110022003395\r\n:00000001FF\r\n");
    h.m_sim.SetCellAt(0x0000, 0x11);
    h.m_sim.SetCellAt(0x0002, 0x22);
    h.m_sim.SetCellAt(0x0004, 0x33);
    h.Run(EOperation::kVerify);
    EXPECT_EQ(h.m_host.m_strStatus, "Данные в HEX файле и памяти МК совпадают.");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    {
        // The simulator is still running between the two passes, so the cell is changed under its
        // mutex.
        std::lock_guard<std::mutex> lock(h.m_sim.m_mutex);
        h.m_sim.SetCellAt(0x0004, 0x34); // the odd byte itself is compared
    }
    h.Run(EOperation::kVerify);
    h.Stop();
    EXPECT_EQ(h.m_host.m_strStatus, "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x4\n"
                                    "Считываются из HEX файла  0x33\nСчитываются из памяти     0x34");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(h.m_result.strText, h.m_host.m_strStatus);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

TEST(VerifySimCells, ProgrammerErrorOnAChunk) {
    CSimHarness h(84);
    ASSERT_TRUE(LoadChipFromHex(h, Fixture("pic16f84a.hex")));
    // The error comes on the second chunk, so the pass has to stop after one that was already
    // accepted.
    h.m_sim.m_faults.nErrorOnChunk = 2;
    h.m_sim.m_faults.byErrorCode = 23;
    h.Run(EOperation::kVerify);
    h.Stop();
    EXPECT_EQ(h.m_host.BoxTexts(), std::vector<std::string>{"Проверка: Ошибка 23. В течение 20мс не окончен "
                                                            "внутренний цикл записи EEPROM SPI"});
    // The error text goes to the box and to the result, while the status line is left empty.
    EXPECT_EQ(h.m_host.m_strStatus, "");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(h.m_result.strText,
              "Проверка: Ошибка 23. В течение 20мс не окончен внутренний цикл записи EEPROM SPI");
}

// A legal 255-byte record is one byte longer than a chunk's count can say once it is read as
// words: it goes as two chunks, and a differing cell in either is named by its own address.
TEST(VerifySimCells, LongestRecordLoadsVerifiesAndNamesCellsInBothChunks) {
    // Odd offsets are high bytes and are masked with 0x3F to fit a 14-bit word. Offsets 16 and 17
    // give 81 = 0x51 and 119 & 0x3F = 0x37, the word 0x3751 expected below.
    std::vector<BYTE> data;
    for (int i = 0; i < 255; ++i)
        data.push_back(static_cast<BYTE>(i % 2 ? (i * 7) & 0x3F : i * 5 + 1));
    CSimHarness h(84);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    h.WriteHexFile(HexRecord(0, data) + HexEnd());
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_host.BoxTexts().size(), 1u) << h.m_host.BoxTexts().back();
    EXPECT_EQ(h.m_host.m_strStatus,
              "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК"
              "\nHEX файл не содержит CFG!");
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    // Covers the 127 complete words. The last cell follows separately, as the file gives only its
    // low byte.
    for (uint32_t a = 0; a < 254; a += 2)
        ASSERT_EQ(h.m_sim.CellAt(a), data[a] | data[a + 1] << 8) << a;
    EXPECT_EQ(h.m_sim.CellAt(254) & 0xFF, data[254]);

    // Address 0x0010 falls in the first chunk and 0x00FE, the word with the lone byte, in the
    // second.
    h.m_sim.SetCellAt(0x0010, 0x0001);
    h.m_sim.SetCellAt(0x00FE, 0x0002);
    // Drops the box from programming, so that the count below covers the verification alone.
    h.m_host.m_boxes.clear();
    h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
    h.Run(EOperation::kVerify);
    h.Stop();
    ASSERT_EQ(h.m_host.BoxTexts().size(), 2u);
    EXPECT_EQ(h.m_host.m_boxes[0].strText, "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x10\n"
                                           "Считываются из HEX файла  0x3751\nСчитываются из памяти     0x1");
    // The lone byte is 254 * 5 + 1 = 1271, cut to 0xF7. The missing high byte is shown as FF,
    // hence 0xFFF7.
    EXPECT_EQ(h.m_host.m_boxes[1].strText, "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0xFE\n"
                                           "Считываются из HEX файла  0xFFF7\nСчитываются из памяти     0x2");
    EXPECT_EQ(h.m_host.m_strStatus, kMatchExcept);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDoneWithExceptions);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

} // namespace
