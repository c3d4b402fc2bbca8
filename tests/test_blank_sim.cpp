// The blank check end to end against the simulated programmer: an erased chip of each family, a
// chip with cells written, and the serial path through a pseudo-terminal.
#include "support/ParamNames.h"
#include "support/SimHexLoad.h"

#include <gtest/gtest.h>

namespace {

// Runs the blank check in a CSimHarness against a simulated chip and compares the status text, the
// message boxes and the outcome it leaves. A test picks its chip by catalogue index, plants
// written cells with SetCellAt before Run where it needs them, and reads the results after Stop.
// Boxes and status are read from m_host, the outcome from m_result. An erased chip must end in
// kDone; one with written cells or changed configuration must end in kFailed, although the check
// itself ran.
const char kDone[] = "Проверка чистоты памяти  окончена\n";

// The expected lines depend on the chip: 97 has data memory and expects a line for it, 101 has
// none. Texts that end in 0x leave the register value after it open.
struct BlankCase {
    int nChip;
    std::string strResultStart; // the result up to the ID or configuration part
};

class BlankSim : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankSim, ErasedChipIsBlank) {
    CSimHarness h(GetParam().nChip);
    h.ChooseLevel(1);
    h.Run(EOperation::kBlank);
    h.Stop();
    // The text of box 0 is evaluated only when the expectation fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(h.m_host.m_boxes.empty()) << h.m_host.m_boxes[0].strText;
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    EXPECT_EQ(h.m_host.m_strStatus.substr(0, GetParam().strResultStart.size()), GetParam().strResultStart);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    EXPECT_EQ(h.m_result.strText, h.m_host.m_strStatus);
    EXPECT_EQ(h.m_dlg.m_nReplyTimeoutMs, 3000u);
}

// One chip for each algorithm number 1 to 9 of the catalogue. Test names come from the chip index
// alone, so a second case for the same chip would clash.
INSTANTIATE_TEST_SUITE_P(
    Families, BlankSim,
    ::testing::Values(
        BlankCase{16, std::string(kDone) + "Память программ чистая\nЯчейки ID чистые\n\nCFG=0x"},
        BlankCase{0, std::string(kDone) + "Память программ чистая\nЯчейки ID чистые\n\nCFG=0x"},
        BlankCase{25, std::string(kDone) + "Память программ чистая\nЯчейки ID чистые\n\nCFG=0x"},
        BlankCase{97, std::string(kDone) +
                          "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые\n\nCFG=0x"},
        BlankCase{114, std::string(kDone) + "Память программ чистая\nПамять данных чистая\nЯчейки "
                                            "ID чистые\nБайты конфигурации чистые"},
        BlankCase{101, std::string(kDone) + "Память программ чистая\nЯчейки ID чистые\nБайты "
                                            "конфигурации чистые"},
        BlankCase{137, std::string(kDone) + "Память чистая"},
        BlankCase{165, std::string(kDone) + "Память чистая"},
        BlankCase{146, "Память чистая, регистр STATUS=0x"}),
    [](const auto& p) { return ChipParamName(p.param.nChip); });

TEST(BlankSimCells, WrittenCellsAreReportedAndPassedWithOk) {
    CSimHarness h(84);
    h.ChooseLevel(1);
    // SetCellAt takes byte addresses, two to a word, while the boxes show word addresses: 0x0020 /
    // 2 = 0x10 and 0x4206 / 2 = 0x2103. The written ID raises no box and appears only in the
    // status.
    h.m_sim.SetCellAt(0x0020, 0x1234); // program word 0x10
    h.m_sim.SetCellAt(0x4002, 0x0055); // ID1
    h.m_sim.SetCellAt(0x4206, 0x00AB); // data EEPROM byte 3
    h.Run(EOperation::kBlank);
    h.Stop();
    EXPECT_EQ(h.m_host.BoxTexts(),
              (std::vector<std::string>{"В памяти программ по адресу 0x10 содержится слово 0x1234",
                                        "В памяти данных по адресу 0x2103 содержится слово 0xAB"}));
    const std::string& strStatus = h.m_host.m_strStatus;
    // With position 0, rfind can match only at the start, so this is a prefix test.
    EXPECT_EQ(strStatus.rfind(
                  std::string(kDone) +
                      "Память программ чистая (кроме указаных ячеек)\nПамять данных чистая (кроме указаных "
                      "ячеек)\nID0=0x3FFF\nID1=0x55\nID2=0x3FFF\nID3=0x3FFF\n\nCFG=0x",
                  0),
              0u);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
    // Not blank: the check ran, the chip failed it.
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
}

TEST(BlankSimCells, SpiEepromThroughAPseudoTerminal) {
    CSimHarness h(146, CSimHarness::kPty);
    ASSERT_TRUE(h.IsServing());
    // Each byte of this chip takes a two-byte cell, so byte 0x20 lies at 0x40.
    h.m_sim.SetCellAt(2 * 0x20, 0x5A);
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kBlank);
    h.Stop();
    EXPECT_EQ(h.m_host.BoxTexts(), std::vector<std::string>{"По адресу 0x20 содержится байт 0x5A"});
    EXPECT_EQ(h.m_host.m_strStatus.rfind("Память чистая (кроме указаных ячеек), регистр STATUS=0x", 0), 0u);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    // With a cell reported, the result text is the box text and not the status, unlike for an
    // erased chip.
    EXPECT_EQ(h.m_result.strText, "По адресу 0x20 содержится байт 0x5A");
}

TEST(BlankSimCells, Pic18ConfigurationChangedFromTheFactoryValues) {
    CSimHarness h(114);                  // PIC18F1220
    // The high byte 0x0F belongs to address 300001; the low byte 0x00 at 300000 still counts as a
    // factory value.
    h.m_sim.SetCellAt(0x300000, 0x0F00); // CONFIG1H: 0xCF becomes 0x0F
    h.Run(EOperation::kBlank);
    h.Stop();
    const std::string& strStatus = h.m_host.m_strStatus;
    EXPECT_NE(strStatus.find("\nБайт конфигурации по адр 300001:  F\nостальные байты конфигурации имеют "
                             "заводские значения"),
              std::string::npos)
        << strStatus;
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
}

// Each byte of a PIC18 ID word is an ID location of its own: a written high byte makes the IDs
// not blank, whatever the low byte holds.
TEST(BlankSimCells, Pic18IdHighBytesCount) {
    struct Case {
        int nChip;
        uint32_t nHexAddr;
        WORD wId;
        const char* pszIds;
    };
    // Half the offset gives the ID number: 0x200006 is offset 6, so ID3. Values print without
    // leading zeros, 0x00FF as 0xFF.
    const Case cases[] = {
        {112, 0x200000, 0x12FF, "\nID0=0x12FF\nID1=0xFFFF\nID2=0xFFFF\nID3=0xFFFF\n"}, // PIC18F452
        {112, 0x200002, 0x00FF, "\nID0=0xFFFF\nID1=0xFF\nID2=0xFFFF\nID3=0xFFFF\n"},
        {103, 0x200006, 0x00FF, "\nID0=0xFFFF\nID1=0xFFFF\nID2=0xFFFF\nID3=0xFF\n"}, // PIC18C452
    };
    for (const Case& c : cases) {
        CSimHarness h(c.nChip);
        h.m_sim.SetCellAt(c.nHexAddr, c.wId);
        h.Run(EOperation::kBlank);
        h.Stop();
        const std::string& strStatus = h.m_host.m_strStatus;
        // The closing newline matters: without it ID3=0xFF would also match an erased ID3=0xFFFF.
        EXPECT_NE(strStatus.find(c.pszIds), std::string::npos) << strStatus;
        EXPECT_EQ(strStatus.find("Ячейки ID чистые"), std::string::npos) << strStatus;
        EXPECT_TRUE(h.m_host.m_boxes.empty());
        EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    }
}

} // namespace
