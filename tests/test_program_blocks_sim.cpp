// Block programming through the simulator: whatever the order of the file's records, every cell the
// file defines holds its value after the load, and the verification at both levels finds nothing.
#include "support/HexRecords.h"
#include "support/SimHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

enum : int {
    kPIC16F84A = 84,
    kPIC16F818 = 85,
    kPIC16F877A = 97,
    kPIC16F88 = 98,
    kPIC18F452 = 112,
};

struct Record {
    unsigned nAddr;
    std::vector<BYTE> data;
    unsigned nType = 0; // 5: a start address, no data
};

struct BlockLoadCase {
    const char* pszName;
    int nChip;
    std::vector<Record> records; // in file order; all in the first 64K
};

void PrintTo(const BlockLoadCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

// Program words of 14 bits (valid on every chip here).
std::vector<BYTE> Words(int nCount, BYTE byFirst) {
    std::vector<BYTE> bytes;
    for (int i = 0; i < nCount; ++i) {
        bytes.push_back(static_cast<BYTE>(byFirst + i));
        bytes.push_back(static_cast<BYTE>((byFirst + i) & 0x3F));
    }
    return bytes;
}

// EEPROM bytes, one per HEX word.
std::vector<BYTE> Cells(int nCount, BYTE byFirst) {
    std::vector<BYTE> bytes;
    for (int i = 0; i < nCount; ++i) {
        bytes.push_back(static_cast<BYTE>(byFirst + i));
        bytes.push_back(0x00);
    }
    return bytes;
}

class BlockLoad : public ::testing::TestWithParam<BlockLoadCase> {};

TEST_P(BlockLoad, EveryCellOfTheFileIsProgrammed) {
    const BlockLoadCase& c = GetParam();
    CSimHarness h(c.nChip);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    std::string strHex;
    std::map<unsigned, WORD> expected;
    for (const Record& r : c.records) {
        strHex += HexRecord(r.nAddr, r.data, r.nType);
        for (size_t i = 0; r.nType == 0 && i + 1 < r.data.size(); i += 2)
            expected[r.nAddr + static_cast<unsigned>(i)] = static_cast<WORD>(r.data[i] | r.data[i + 1] << 8);
    }
    h.WriteHexFile(strHex + HexEnd());
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    h.Stop();

    const std::vector<std::string> boxes = h.m_host.BoxTexts();
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    const std::string strSuccess =
        h.m_dlg.m_chip.nAlgorithm == 5
            ? "HEX файл успешно загружен\n\nПроверка:     ОК"
            : "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК";
    EXPECT_EQ(h.m_host.m_strStatus, strSuccess + "\nHEX файл не содержит CFG!");
    for (const auto& [nAddr, wWord] : expected) {
        const WORD wMask = nAddr >= 0x4200 ? 0x00FF : 0x3FFF;
        EXPECT_EQ(h.m_sim.CellAt(nAddr) & wMask, wWord & wMask) << std::hex << "cell at 0x" << nAddr;
    }
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty()) << h.m_sim.m_protocolErrors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Files, BlockLoad,
    ::testing::Values(
        // Two EEPROM records of one 16-byte group, one after the other.
        BlockLoadCase{
            "Pic16F877AEepromHalves", kPIC16F877A, {{0x4200, Cells(4, 0x11)}, {0x4208, Cells(4, 0x21)}}},
        BlockLoadCase{
            "Pic16F88EepromQuarters", kPIC16F88, {{0x4200, Cells(2, 0x11)}, {0x4204, Cells(2, 0x21)}}},
        BlockLoadCase{
            "Pic16F818EepromBackwards", kPIC16F818, {{0x4204, Cells(2, 0x21)}, {0x4200, Cells(2, 0x11)}}},
        // Program-memory records of one group with a record of another group between them.
        BlockLoadCase{"Pic16F877AProgramApart",
                      kPIC16F877A,
                      {{0x0000, Words(4, 0x01)}, {0x0100, Words(4, 0x11)}, {0x0008, Words(4, 0x21)}}},
        BlockLoadCase{"Pic16F88ProgramApart",
                      kPIC16F88,
                      {{0x0000, Words(2, 0x01)}, {0x0100, Words(4, 0x11)}, {0x0004, Words(2, 0x21)}}},
        BlockLoadCase{"Pic18F452ProgramApart",
                      kPIC18F452,
                      {{0x0000, Words(4, 0x01)}, {0x0100, Words(4, 0x11)}, {0x0008, Words(4, 0x21)}}},
        // The second record of a group lies below the first.
        BlockLoadCase{
            "Pic18F452ProgramBackwards", kPIC18F452, {{0x0008, Words(4, 0x21)}, {0x0000, Words(4, 0x01)}}},
        // A start address between two records of one group holds no cell.
        BlockLoadCase{
            "Pic18F452StartAddressBetween",
            kPIC18F452,
            {{0x0000, Words(4, 0x01)}, {0x0000, {0x00, 0x00, 0x01, 0x00}, 5}, {0x0008, Words(4, 0x21)}}},
        // A record that straddles two groups, with records of both groups around it.
        BlockLoadCase{"Pic16F877AStraddling",
                      kPIC16F877A,
                      {{0x0018, Words(2, 0x31)}, {0x0008, Words(8, 0x01)}, {0x0000, Words(2, 0x41)}}}),
    [](const ::testing::TestParamInfo<BlockLoadCase>& p) { return std::string(p.param.pszName); });

} // namespace

// The serial EEPROMs of 64 KB and more: a cell past HEX 0xFFFF that does not program is named by
// its whole address, not by a cell of the first 64 KB.
TEST(ProgramSimCells, LargeEepromCellPast64KIsNamedInFull) {
    for (int nChip : {142, 155}) { // I2C 64Kx8, SPI 128Kx8
        CSimHarness h(nChip);
        h.WriteHexFile(CSimHarness::HexFromWords({{0x0014, 0x0055}, {0x10012, 0x0022}, {0x10014, 0x0033}}));
        h.m_sim.m_faults.stuckCells = {0x10014};
        h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk, kAnswerOk};
        h.Run(EOperation::kProgram);
        h.Stop();
        const std::vector<std::string> boxes = h.m_host.BoxTexts();
        ASSERT_GE(boxes.size(), 2u) << ChipRow(nChip).pszName;
        EXPECT_EQ(boxes[1].rfind("Неудается запрограммировать ячейку!\n\nАдрес (в HEX файле):  0x10014\n", 0),
                  0u)
            << boxes[1];
        EXPECT_EQ(h.m_sim.CellAt(0x0014), 0x55) << "the cell of the first 64 KB is untouched";
    }
}

namespace {

// The IDs and the configuration word in one record, as a tool that writes whole 16-byte lines
// gives them: the chunk of IDs ends before the configuration word, which goes to the
// configuration step, is verified after it, and is not taken for missing. In block and in record
// mode.
class IdAndCfgRecord : public ::testing::TestWithParam<int> {};

TEST_P(IdAndCfgRecord, ConfigurationWordIsProgrammedAsConfiguration) {
    CSimHarness h(GetParam());
    h.m_dlg.m_nReplyTimeoutMs = 500;
    std::vector<BYTE> line = Words(4, 0x01); // IDs, 0x4000-0x4007
    for (int i = 0; i < 3; ++i)              // 0x4008-0x400D, reserved
        line.insert(line.end(), {0xFF, 0x3F});
    line.insert(line.end(), {0x72, 0x3F}); // configuration word, 0x400E
    h.WriteHexFile(HexRecord(0x0000, Words(8, 0x21)) + HexRecord(0x4000, line) + HexEnd());
    // The reserved words lie outside the chip: the first box lets them pass, the second confirms.
    h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
    h.Run(EOperation::kProgram);
    h.Stop();

    const std::vector<std::string> boxes = h.m_host.BoxTexts();
    ASSERT_EQ(boxes.size(), 2u) << boxes.back();
    EXPECT_NE(boxes[1].find("0x4008"), std::string::npos) << boxes[1];
    EXPECT_EQ(h.m_host.m_strStatus.find("HEX файл не содержит CFG!"), std::string::npos)
        << h.m_host.m_strStatus;
    EXPECT_EQ(h.m_sim.CellAt(0x400E) & 0x3FFF, 0x3F72);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(h.m_sim.CellAt(0x4000 + 2 * i) & 0x3FFF, (0x01 + i) | ((0x01 + i) & 0x3F) << 8) << i;
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty()) << h.m_sim.m_protocolErrors.front();
}

INSTANTIATE_TEST_SUITE_P(Chips, IdAndCfgRecord, ::testing::Values(kPIC16F877A, kPIC16F84A),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return p.param == kPIC16F877A ? std::string("Pic16F877ABlocks")
                                                           : std::string("Pic16F84ARecords");
                         });

} // namespace
