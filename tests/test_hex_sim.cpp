// HEX files through the simulated programmer: segment and start-address records, and data that
// lies outside every memory of the chosen chip (Load and Verify ask first).
#include "support/CliRun.h"
#include "support/HexRecords.h"
#include "support/SimHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kMatch[] = "Данные в HEX файле и памяти МК совпадают.";
const char kMatchExcept[] = "Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.";

// A type-02 record: the base is the value times 16.
std::string HexSegment(unsigned nValue) {
    return HexRecord(0, {static_cast<BYTE>(nValue >> 8), static_cast<BYTE>(nValue)}, 2);
}

TEST(HexRecordTypes, SegmentBasesPlaceDataAndStartAddressesWriteNothing) {
    struct Cell {
        uint32_t nAddr;
        WORD wValue;
    };
    struct Case {
        int nChip;
        std::string strHex;
        std::vector<Cell> cells;
    } const cases[] = {
        // PIC16F84A: the start addresses must not land on words 0 and 1; a segment below 64 KB
        // reaches the data EEPROM.
        {84,
         HexRecord(0, {0x00, 0x00, 0x00, 0x00}, 3) + HexRecord(0x0000, {0x05, 0x28, 0x09, 0x00}) +
             HexSegment(0x0420) + HexRecord(0x0000, {0x11, 0x00, 0x22, 0x00}) + HexSegment(0) +
             HexRecord(0, {0x00, 0x00, 0x00, 0x01}, 5) + HexEnd(),
         {{0x0000, 0x2805}, {0x0002, 0x0009}, {0x4200, 0x11}, {0x4202, 0x22}}},
        // PIC18F6720 (128 KB): a segment of 64 KB and one of 32 KB whose record passes 64 KB.
        {122,
         HexRecord(0x0000, {0x12, 0xEF}) + HexSegment(0x1000) + HexRecord(0x0000, {0x34, 0x12}) +
             HexSegment(0x0800) + HexRecord(0x9000, {0x78, 0x56}) + HexEnd(),
         {{0x00000, 0xEF12}, {0x10000, 0x1234}, {0x11000, 0x5678}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nChip);
        CSimHarness h(c.nChip);
        h.WriteHexFile(c.strHex);
        h.m_host.m_boxAnswers = {kAnswerOk};
        h.Run(EOperation::kProgram);
        ASSERT_EQ(h.m_host.m_boxes.size(), 1u) << h.m_host.m_boxes.back().strText;
        EXPECT_EQ(h.m_host.m_strStatus.rfind("HEX файл успешно загружен", 0), 0u) << h.m_host.m_strStatus;
        for (const Cell& cell : c.cells)
            EXPECT_EQ(h.m_sim.CellAt(cell.nAddr), cell.wValue) << std::hex << cell.nAddr;
        // The same file verifies against what it programmed.
        h.Run(EOperation::kVerify);
        EXPECT_EQ(h.m_host.m_strStatus, kMatch);
        EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
        EXPECT_EQ(h.m_result.strText, kMatch);
        h.Stop();
        EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    }
}

// The PIC18 data EEPROM is its own programming mode. A record that follows the EEPROM's records
// but belongs elsewhere (a segment above 0xF0, or program memory in a file not in address order)
// must not be taken for EEPROM cells.
TEST(HexAfterTheEeprom, EverySegmentOfAPic18FileGoesWhereItBelongs) {
    // One record in each of the 256 segments, the address pattern of a file that fills the whole
    // 24-bit space: the chip has program memory in 0x00-0x01, ID in 0x20, configuration in 0x30
    // and its EEPROM in 0xF0.
    std::string strHex;
    for (unsigned nUpper = 0; nUpper < 0x100; ++nUpper)
        strHex += HexUpper(static_cast<BYTE>(nUpper)) +
                  HexRecord(0x0000, {static_cast<BYTE>(nUpper), 0x00, static_cast<BYTE>(~nUpper), 0x00});
    strHex += HexEnd();
    CSimHarness h(125); // PIC18F8720
    h.WriteHexFile(strHex);

    // A blank chip differs everywhere the file has data for it; every report is answered with OK
    // and the pass runs to the end of the file.
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kVerify);
    EXPECT_EQ(h.m_host.m_strStatus, kMatchExcept);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDoneWithExceptions);
    for (const auto& box : h.m_host.m_boxes)
        EXPECT_EQ(box.strText.find("Ошибка чтения HEX файла"), std::string::npos) << box.strText;
    EXPECT_NE(h.m_host.m_boxes.back().strText.find("Адрес (в HEX файле):  0xF00002"), std::string::npos)
        << h.m_host.m_boxes.back().strText;

    h.m_host.m_boxes.clear();
    h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_host.m_strStatus.rfind("HEX файл загружен\n", 0), 0u) << h.m_host.m_strStatus;
    EXPECT_EQ(h.m_host.m_boxes.size(), 2u) << h.m_host.m_boxes.back().strText;
    for (uint32_t nUpper : {0x00u, 0x01u, 0x20u}) {
        EXPECT_EQ(h.m_sim.CellAt(nUpper << 16), nUpper) << std::hex << nUpper;
        EXPECT_EQ(h.m_sim.CellAt((nUpper << 16) + 2), static_cast<BYTE>(~nUpper)) << std::hex << nUpper;
    }
    // The EEPROM holds the segment-0xF0 record, not the one of segment 0xF1 or 0xFF.
    EXPECT_EQ(h.m_sim.CellAt(0xF00000), 0xF0);
    EXPECT_EQ(h.m_sim.CellAt(0xF00002), 0x0F);
    EXPECT_EQ(h.m_sim.CellAt(0xF00004), 0xFF);

    h.m_host.m_boxes.clear();
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kVerify);
    EXPECT_EQ(h.m_host.m_strStatus, kMatchExcept);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDoneWithExceptions);
    EXPECT_EQ(h.m_host.m_boxes.size(), 1u) << h.m_host.m_boxes.back().strText;
    h.Stop();
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

TEST(HexAfterTheEeprom, ProgramMemoryAfterTheEepromIsProgrammedAsProgramMemory) {
    struct Case {
        int nChip;
        std::string strHex;
        uint32_t nEeprom; // HEX address of EEPROM byte 0
    } const cases[] = {
        {84,
         HexRecord(0x4200, {0x11, 0x00, 0x22, 0x00}) + HexRecord(0x0000, {0x05, 0x28, 0x09, 0x00}) + HexEnd(),
         0x4200},
        {125,
         HexUpper(0xF0) + HexRecord(0x0000, {0x11, 0x00, 0x22, 0x00}) + HexUpper(0x00) +
             HexRecord(0x0000, {0x05, 0x28, 0x09, 0x00}) + HexEnd(),
         0xF00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nChip);
        CSimHarness h(c.nChip);
        h.WriteHexFile(c.strHex);
        h.m_host.m_boxAnswers = {kAnswerOk};
        h.Run(EOperation::kProgram);
        EXPECT_EQ(h.m_host.m_strStatus.rfind("HEX файл успешно загружен", 0), 0u) << h.m_host.m_strStatus;
        EXPECT_EQ(h.m_sim.CellAt(0x0000), 0x2805);
        EXPECT_EQ(h.m_sim.CellAt(0x0002), 0x0009);
        EXPECT_EQ(h.m_sim.CellAt(c.nEeprom), 0x11);
        EXPECT_EQ(h.m_sim.CellAt(c.nEeprom + 2), 0x22);
        h.Run(EOperation::kVerify);
        EXPECT_EQ(h.m_host.m_strStatus, kMatch);
        EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
        EXPECT_EQ(h.m_result.strText, kMatch);
        h.Stop();
        EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    }
}

TEST(HexRecordTypes, ATypeIntelHexDoesNotDefineStopsLoadAndVerifyBeforeAnyByte) {
    CSimHarness h(84); // for its temp directory
    const std::string strHex =
        h.WriteHexFile(HexRecord(0x0000, {0x05, 0x28}) + HexRecord(0x0002, {0x09, 0x00}, 6) +
                       HexRecord(0x0004, {0x11, 0x22}) + HexEnd());
    const std::string strTrace = h.PathOf("trace.txt");
    for (const char* pszCommand : {"program", "verify", "check"}) {
        SCOPED_TRACE(pszCommand);
        const CCliResult r = RunZelkorCli(
            {"--port", "sim", "-c", "PIC16F84A", "-f", strHex, "--trace", strTrace, "-y", pszCommand},
            h.m_strDir);
        EXPECT_EQ(r.nExit, 1) << r.strOut << r.strErr;
        EXPECT_NE(r.strOut.find("В строке 2 HEX файла запись неизвестного типа 06.\n"), std::string::npos)
            << r.strOut;
        // At most the closing step: no set-up exchange, no chunk.
        std::ifstream trace(strTrace, std::ios::binary);
        const std::string strTraced((std::istreambuf_iterator<char>(trace)),
                                    std::istreambuf_iterator<char>());
        EXPECT_TRUE(strTraced.empty() || strTraced == "> 01\n< 01\n") << strTraced;
    }
}

// A file with one record the chip has no place for, after one it has.
struct OutsideCase {
    const char* pszName;
    int nChip;
    std::string strHex;
    std::string strQuestion; // the box that names the record
};

void PrintTo(const OutsideCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

std::string Question(int nLine, const char* pszAddr) {
    return "В строке " + std::to_string(nLine) + " HEX файла адрес 0x" + pszAddr +
           " вне памяти выбранной микросхемы. Продолжить?";
}

const OutsideCase kOutsideCases[] = {
    {"Pic16BeyondEverything", 84,
     HexRecord(0x0000, {0x05, 0x28}) + HexRecord(0x5000, {0x11, 0x00}) + HexEnd(), Question(2, "5000")},
    {"Pic16EepromPast64Bytes", 84,
     HexRecord(0x0000, {0x05, 0x28}) + HexRecord(0x4278, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}) + HexEnd(),
     Question(2, "4280")},
    {"Pic18Segment40", 112,
     HexRecord(0x0000, {0x12, 0xEF}) + HexUpper(0x40) + HexRecord(0x0000, {0x34, 0x12}) + HexEnd(),
     Question(3, "400000")},
    {"SpiEepromInSegment1", 144,
     HexRecord(0x0000, {0x5A, 0x00}) + HexUpper(0x01) + HexRecord(0x0000, {0xA5, 0x00}) + HexEnd(),
     Question(3, "10000")},
    // The HEX check asks about records past a serial EEPROM's size itself; its box is the question.
    {"SpiEepromPastItsSize", 144,
     HexRecord(0x0000, {0x5A, 0x00}) + HexRecord(0x0080, {0xA5, 0x00}) + HexEnd(),
     "Адрес в HEX файле превышает максимальный для заданного типа EEPROM. См. строку с адресом 0x80"},
};

class HexOutside : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(HexOutside, CancelSendsNothing) {
    const OutsideCase& c = GetParam();
    for (bool bLoad : {true, false}) {
        SCOPED_TRACE(bLoad ? "Load" : "Verify");
        CSimHarness h(c.nChip);
        h.WriteHexFile(c.strHex);
        h.m_host.m_boxAnswers =
            bLoad ? std::deque<int>{kAnswerOk, kAnswerCancel} : std::deque<int>{kAnswerCancel};
        h.Run(bLoad ? EOperation::kProgram : EOperation::kVerify);
        h.Stop();
        ASSERT_FALSE(h.m_host.m_boxes.empty());
        EXPECT_EQ(h.m_host.m_boxes.back().strText, c.strQuestion);
        EXPECT_EQ(h.m_host.m_boxes.back().nType, kBoxOkCancel | kBoxDefButton2);
        EXPECT_EQ(h.m_host.m_boxes.size(), bLoad ? 2u : 1u);
        EXPECT_EQ(h.m_sim.m_nBytesReceived, 0u);
        EXPECT_EQ(h.m_dlg.HexText().Data(), nullptr);
    }
}

TEST_P(HexOutside, OkGoesOnWithoutClaimingACleanResult) {
    const OutsideCase& c = GetParam();
    CSimHarness h(c.nChip);
    h.WriteHexFile(c.strHex);
    h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
    h.Run(EOperation::kProgram);
    ASSERT_EQ(h.m_host.m_boxes.size(), 2u);
    EXPECT_EQ(h.m_host.m_boxes[1].strText, c.strQuestion);
    const std::string strLoaded = h.m_host.m_strStatus;
    EXPECT_EQ(strLoaded.rfind("HEX файл загружен\n", 0), 0u) << strLoaded;
    EXPECT_NE(strLoaded.find("кроме указаных в сообщениях"), std::string::npos) << strLoaded;
    // The record inside the chip is programmed as before.
    EXPECT_EQ(h.m_sim.CellAt(0x0000), h.m_dlg.m_chip.bByteCells ? 0x5A : c.nChip == 84 ? 0x2805 : 0xEF12);

    h.m_host.m_boxes.clear();
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kVerify);
    ASSERT_FALSE(h.m_host.m_boxes.empty());
    EXPECT_EQ(h.m_host.m_boxes[0].strText, c.strQuestion);
    EXPECT_EQ(h.m_host.m_strStatus, kMatchExcept);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDoneWithExceptions);
    h.Stop();
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, HexOutside, ::testing::ValuesIn(kOutsideCases),
                         [](const ::testing::TestParamInfo<OutsideCase>& p) {
                             return std::string(p.param.pszName);
                         });

TEST(HexOutsideCli, VerifyStopsSilentlyAndProgramSaysWhatItPassedOver) {
    CSimHarness h(84); // for its temp directory
    const std::string strHex = h.WriteHexFile(kOutsideCases[0].strHex);
    const std::string strTrace = h.PathOf("trace.txt");
    const std::vector<std::string> chip = {"--port", "sim",  "-c",      "PIC16F84A",
                                           "-f",     strHex, "--trace", strTrace};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return RunZelkorCli(args, h.m_strDir);
    };

    // Without a terminal the question takes its default, Cancel: not a byte on the line.
    CCliResult r = run({"verify"});
    EXPECT_EQ(r.nExit, 5) << r.strOut << r.strErr;
    EXPECT_NE(r.strOut.find(kOutsideCases[0].strQuestion + "\n[OK] [Cancel*] -> Cancel\n"), std::string::npos)
        << r.strOut;
    EXPECT_EQ(std::filesystem::file_size(strTrace), 0u);

    // OK programs what fits; a result with data passed over is no clean one.
    r = run({"-y", "program"});
    EXPECT_EQ(r.nExit, 1) << r.strOut << r.strErr;
    EXPECT_EQ(r.strOut.find("успешно"), std::string::npos) << r.strOut;
    EXPECT_NE(r.strOut.find("HEX файл загружен\n"), std::string::npos) << r.strOut;
}

} // namespace
