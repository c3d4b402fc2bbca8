// Load through the simulator, then read the chip back: every byte of the file must be in the read
// report. One chip per family; the final texts for each combination of mismatches.
#include "support/SimHarness.h"

#include "ops/SpiStatusDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

const char* const kPicSuccess =
    "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК";
const char* const kOtherSuccess = "HEX файл успешно загружен\n\nПроверка:     ОК";

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data bytes of a HEX text by full address (upper address bits from type-04 records).
std::map<uint32_t, BYTE> HexBytesOf(const std::string& strText) {
    std::map<uint32_t, BYTE> bytes;
    uint32_t nUpper = 0;
    size_t nPos = 0;
    auto field = [&](size_t nAt, int nDigits) {
        return static_cast<uint32_t>(
            std::strtoul(strText.substr(nAt, static_cast<size_t>(nDigits)).c_str(), nullptr, 16));
    };
    while ((nPos = strText.find(':', nPos)) != std::string::npos) {
        const uint32_t nCount = field(nPos + 1, 2), nAddr = field(nPos + 3, 4), nType = field(nPos + 7, 2);
        if (nType == 1)
            break;
        if (nType == 4)
            nUpper = field(nPos + 11, 2);
        else
            for (uint32_t i = 0; i < nCount; ++i)
                bytes[(nUpper << 16) + nAddr + i] = static_cast<BYTE>(field(nPos + 9 + 2 * i, 2));
        nPos += 11 + 2 * nCount;
    }
    return bytes;
}

// The read report turned back into bytes at their HEX addresses.
std::map<uint32_t, BYTE> ReportBytesOf(const std::string& strReport, const CZelkorDlg& dlg) {
    std::map<uint32_t, BYTE> bytes;
    const DWORD nFamily = dlg.m_chip.nAlgorithm, nCells = dlg.m_chip.nProgSize;
    const bool bByteCells = dlg.m_chip.bByteCells != 0;
    auto hexAt = [&](size_t nAt, int nDigits) {
        return static_cast<uint32_t>(
            std::strtoul(strReport.substr(nAt, static_cast<size_t>(nDigits)).c_str(), nullptr, 16));
    };
    // Dump lines: 16 report bytes each; 16-bit cells high byte first.
    auto dump = [&](size_t nStart, uint32_t nBytes, auto put) {
        for (uint32_t k = 0; k < nBytes; ++k) {
            const uint32_t j = k % 16;
            put(k, static_cast<BYTE>(hexAt(nStart + 49 * (k / 16) + 8 + 2 * j + j / 2, 2)));
        }
    };
    const uint32_t nDumpBytes = bByteCells ? nCells : 2 * nCells;
    dump(0, nDumpBytes, [&](uint32_t k, BYTE by) {
        if (bByteCells)
            bytes[2 * k] = by;
        else
            bytes[(k & ~1u) + ((k & 1) ? 0 : 1)] = by;
    });
    if (nFamily == 4 || nFamily == 5) {
        const size_t nEeprom = 49 * (nDumpBytes / 16) + 5;
        const uint32_t nBase = nFamily == 4 ? 0x4200 : 0xF00000;
        dump(nEeprom, 2u * dlg.m_chip.nDataSize, [&](uint32_t k, BYTE by) {
            if (k & 1)
                bytes[nBase + (k & ~1u)] = by;
        });
    }
    auto entry = [&](const std::string& strName, uint32_t nAddr) {
        const size_t nAt = strReport.find("\r\n" + strName + "=");
        if (nAt == std::string::npos)
            return;
        const uint32_t w = hexAt(nAt + 2 + strName.size() + 1, 4);
        bytes[nAddr] = static_cast<BYTE>(w & 0xFF);
        bytes[nAddr + 1] = static_cast<BYTE>(w >> 8);
    };
    if (nFamily <= 4) {
        const uint32_t nId = nFamily <= 2 ? 2 * nCells : 0x4000;
        for (uint32_t i = 0; i < 4; ++i)
            entry("ID" + std::to_string(i), nId + 2 * i);
        entry("CFG", nFamily <= 2 ? 0x1FFE : 0x400E);
    } else if (nFamily <= 6) {
        for (uint32_t i = 0; i < 4; ++i)
            entry("ID" + std::to_string(i), 0x200000 + 2 * i);
        for (uint32_t j = 1; j <= dlg.m_chip.nCfgCount; ++j)
            entry("CF" + std::to_string(j), 0x300000 + 2 * (j - 1));
    }
    return bytes;
}

// Bits a PIC18F configuration byte holds (the rest read as 0).
BYTE Pic18CfgMask(uint32_t nAddr) {
    static const WORD kMasks[7] = {0x2700, 0x0F0F, 0x0183, 0x0085, 0xC0FF, 0xE0FF, 0x40FF};
    const uint32_t k = (nAddr & 0xFFFF) / 2;
    const WORD w = k < 7 ? kMasks[k] : 0xFFFF;
    return static_cast<BYTE>((nAddr & 1) ? w >> 8 : w & 0xFF);
}

void ExpectReportHoldsFile(CSimHarness& h, const std::string& strHex) {
    h.Run(EOperation::kRead);
    ASSERT_EQ(h.m_host.m_strStatus, "Чтение завершено.");
    const std::map<uint32_t, BYTE> report = ReportBytesOf(ReadFile(h.PathOf("Read.txt")), h.m_dlg);
    const DWORD nFamily = h.m_dlg.m_chip.nAlgorithm;
    int nCompared = 0;
    for (const auto& [nAddr, byFile] : HexBytesOf(strHex)) {
        // Byte cells keep the low byte of their word; EEPROM words of the PICs too.
        const bool bHighOfByteCell =
            (nAddr & 1) && (h.m_dlg.m_chip.bByteCells || (nFamily == 4 && nAddr >= 0x4200) ||
                            (nFamily == 5 && nAddr >= 0xF00000));
        if (bHighOfByteCell)
            continue;
        const auto it = report.find(nAddr);
        ASSERT_NE(it, report.end()) << std::hex << "address 0x" << nAddr << " is not in the report";
        const BYTE byMask = nFamily == 5 && (nAddr >> 16) == 0x30 ? Pic18CfgMask(nAddr) : 0xFF;
        EXPECT_EQ(it->second & byMask, byFile & byMask) << std::hex << "address 0x" << nAddr;
        ++nCompared;
    }
    EXPECT_GT(nCompared, 0);
}

struct RoundTrip {
    const char* pszName;
    int nChip;
    const char* pszFixture;         // file in tests/fixtures/program, or
    std::map<uint32_t, WORD> words; // a hand-made image
    const char* pszFinal;
};

void PrintTo(const RoundTrip& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class LoadRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LoadRoundTrip, ReportHoldsEveryByteOfTheFile) {
    const RoundTrip& c = GetParam();
    CSimHarness h(c.nChip);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    const std::string strHex = c.pszFixture
                                   ? ReadFile(std::string(ZELKOR_FIXTURES) + "/program/" + c.pszFixture)
                                   : CSimHarness::HexFromWords(c.words);
    ASSERT_FALSE(strHex.empty());
    h.WriteHexFile(strHex);
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_host.m_strStatus, c.pszFinal);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kDone);
    EXPECT_EQ(h.m_result.strText, c.pszFinal);
    EXPECT_EQ(h.m_host.BoxTexts().size(), 1u)
        << (h.m_host.m_boxes.size() > 1 ? h.m_host.m_boxes[1].strText : "");
    ExpectReportHoldsFile(h, strHex);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty()) << h.m_sim.m_protocolErrors.front();
}

std::map<uint32_t, WORD> EepromImage(uint32_t nCells, WORD wMask, std::initializer_list<uint32_t> starts) {
    std::map<uint32_t, WORD> words;
    for (uint32_t nStart : starts)
        for (uint32_t n = nStart; n < nStart + 24 && n < nCells; ++n)
            words[2 * n] = static_cast<WORD>((n * 37 + 11) & wMask);
    return words;
}

INSTANTIATE_TEST_SUITE_P(
    Families, LoadRoundTrip,
    ::testing::Values(
        RoundTrip{"Family1Pic16C54C", 16, "pic16c54c.hex", {}, kPicSuccess},
        RoundTrip{"Family2Pic12C508A", 0, "pic12c508a.hex", {}, kPicSuccess},
        RoundTrip{"Family3Pic16C61", 25, "pic16c61.hex", {}, kPicSuccess},
        RoundTrip{"Family4Pic16F84A", 84, "pic16f84a.hex", {}, kPicSuccess},
        RoundTrip{"Family4BlocksPic16F877A", 97, "pic16f877a.hex", {}, kPicSuccess},
        RoundTrip{"Family5Pic18F452", 112, "pic18f452.hex", {}, kOtherSuccess},
        RoundTrip{"Family6Pic18C452", 103, "pic18c452.hex", {}, kOtherSuccess},
        RoundTrip{"Family7I2c1Kx8", 136, nullptr, EepromImage(1024, 0xFF, {0, 250, 512, 1000}),
                  kOtherSuccess},
        RoundTrip{"Family7At24C01", 132, nullptr, EepromImage(128, 0xFF, {0, 100}), kOtherSuccess},
        RoundTrip{"Family8Mkw1Kx16", 165, nullptr, EepromImage(1024, 0xFFFF, {0, 700}), kOtherSuccess},
        RoundTrip{"Family9Spi256x8", 146, nullptr, EepromImage(256, 0xFF, {0, 240}), kOtherSuccess}),
    [](const ::testing::TestParamInfo<RoundTrip>& p) { return std::string(p.param.pszName); });

// Families 7 to 9 verify once after programming and show that pass's result: a pass the programmer
// breaks off at its last chunk, by silence or by an error code, shows the failure and no match.
TEST(LoadStatus, EepromVerificationThatBreaksOffShowsTheFailure) {
    for (int nChip : {136, 165, 146}) { // I2C 1Kx8, Microwire 1Kx16, SPI 256x8
        const std::string strHex = CSimHarness::HexFromWords(EepromImage(256, 0xFF, {0, 100, 200}));
        // A clean load first: the bytes and chunks of the whole operation. The last chunk is the
        // verification's; its checksum is followed only by the 0xFF that ends the stream and the 0x01
        // of the closing step.
        uint64_t nBytes = 0, nChunks = 0;
        {
            CSimHarness h(nChip);
            h.m_dlg.m_nReplyTimeoutMs = 200;
            h.WriteHexFile(strHex);
            h.m_host.m_boxAnswers = {kAnswerOk};
            h.Run(EOperation::kProgram);
            ASSERT_EQ(h.m_host.m_strStatus, kOtherSuccess) << ChipRow(nChip).pszName;
            nBytes = h.m_sim.m_nBytesReceived;
            nChunks = h.m_sim.m_nChunks;
        }
        for (bool bSilent : {true, false}) {
            CSimHarness h(nChip);
            h.m_dlg.m_nReplyTimeoutMs = 200;
            h.WriteHexFile(strHex);
            if (bSilent)
                h.m_sim.m_faults.nSilentFromByte = nBytes - 2;
            else
                h.m_sim.m_faults.nErrorOnChunk = nChunks;
            h.m_host.m_boxAnswers = {kAnswerOk};
            h.Run(EOperation::kProgram);
            const char* pszFailure =
                bSilent ? "Программатор не отвечает." : "Проверка: Ошибка 3. Принята неадекватная команда";
            EXPECT_EQ(h.m_host.m_strStatus, pszFailure) << ChipRow(nChip).pszName;
            const std::vector<std::string> boxes = h.m_host.BoxTexts();
            ASSERT_GE(boxes.size(), 2u) << ChipRow(nChip).pszName;
            EXPECT_EQ(boxes[1], pszFailure) << ChipRow(nChip).pszName;
            for (const std::string& strText : h.m_host.m_statusTexts)
                EXPECT_EQ(strText.find("совпадают"), std::string::npos) << ChipRow(nChip).pszName;
        }
    }
}

// The smallest I2C EEPROMs verify word by word after programming: a cell that did not program ends
// the load with its own description, not a final text.
TEST(LoadStatus, WordByWordCellThatDidNotProgramIsShown) {
    CSimHarness h(FindChipByName("AT24C01"));
    h.m_dlg.m_nReplyTimeoutMs = 500;
    h.WriteHexFile(CSimHarness::HexFromWords({{0x0000, 0x0011}, {0x0002, 0x0022}, {0x0004, 0x0033}}));
    h.m_sim.m_faults.stuckCells = {0x0002};
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    h.Stop();
    EXPECT_EQ(h.m_host.m_strStatus, "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x2\n"
                                    "Считываются из HEX файла  0x22\nСчитываются из памяти     0xFF");
    EXPECT_EQ(h.m_dlg.m_nOutcome, EOutcome::kFailed);
    EXPECT_EQ(h.m_result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(h.m_result.strText, h.m_host.m_strStatus);
    EXPECT_EQ(h.m_sim.CellAt(0x0004), 0x33); // the programming went on past the cell
}

// A record of odd length ends its last chunk with the low byte alone: the byte cell after it stays
// blank.
TEST(LoadStatus, OddLengthRecordProgramsItsLastCell) {
    CSimHarness h(FindChipByName("I2C 256x8"));
    h.m_dlg.m_nReplyTimeoutMs = 500;
    h.WriteHexFile(":05000000110022003395\r\n:00000001FF\r\n");
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    h.Stop();
    EXPECT_EQ(h.m_host.m_strStatus, kOtherSuccess);
    const std::map<uint32_t, WORD> cells = {{0x0000, 0x11}, {0x0002, 0x22}, {0x0004, 0x33}, {0x0006, 0xFF}};
    for (const auto& [nAddr, w] : cells)
        EXPECT_EQ(h.m_sim.CellAt(nAddr), w) << std::hex << nAddr;
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

TEST(LoadStatus, SpiStatusBitsReachTheChip) {
    CSimHarness h(146);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    h.WriteHexFile(CSimHarness::HexFromWords({{0x0000, 0x0042}}));
    h.m_host.m_spiStatus = [](CSpiStatusDlg& status) {
        status.m_bWpen = status.m_bBp0 = 1;
        return true;
    };
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_host.m_strStatus, kOtherSuccess);
    h.Run(EOperation::kRead);
    EXPECT_NE(ReadFile(h.PathOf("Read.txt")).find("STATUS  84"), std::string::npos);
}

TEST(LoadStatus, FileWithoutConfigurationSaysSo) {
    CSimHarness h(84);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    h.WriteHexFile(CSimHarness::HexFromWords({{0x0000, 0x2805}, {0x0002, 0x0000}}));
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_host.m_strStatus, std::string(kPicSuccess) + "\nHEX файл не содержит CFG!");
    EXPECT_EQ(h.m_sim.CellAt(0x0000), 0x2805);
}

// A configuration word that does not program: the failure box, and the programmer is left in step
// (no time-out at the closing step).
TEST(LoadStatus, ConfigurationWordThatDoesNotProgramEndsCleanly) {
    CSimHarness h(84);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    h.m_sim.m_faults.stuckCells.insert(0x400E);
    h.WriteHexFile(CSimHarness::HexFromWords({{0x0000, 0x2805}, {0x400E, 0x3FF2}}));
    h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
    h.Run(EOperation::kProgram);
    const std::vector<std::string> boxes = h.m_host.BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind("Неудается запрограммировать CFG!", 0), 0u) << boxes[1];
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

// PIC16F737 (family 3, two configuration words): the second word, in a record of its own at
// 0x4010, is accepted by the check and reaches the chip in the configuration step.
TEST(LoadStatus, SecondConfigurationWordOfAFamily3ChipIsProgrammed) {
    CSimHarness h(77);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    std::string strText = CSimHarness::HexFromWords({{0x0000, 0x2805}, {0x400E, 0x3F72}});
    // The second word as a record of its own, before the end record.
    strText.insert(strText.rfind(":00000001FF"), ":02401000BC3FB3\r\n");
    h.WriteHexFile(strText);
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_host.m_strStatus, kPicSuccess);
    EXPECT_EQ(h.m_sim.CellAt(0x400E), 0x3F72);
    EXPECT_EQ(h.m_sim.CellAt(0x4010), 0x3FBC);
    EXPECT_TRUE(h.m_sim.m_protocolErrors.empty());
}

struct MismatchCase {
    const char* pszName;
    int nChip;
    bool bWeakMin, bWeakMax, bStuck;
    const char* pszFinal;
};

void PrintTo(const MismatchCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

class LoadMismatch : public ::testing::TestWithParam<MismatchCase> {};

// Every report is passed over with OK: the final text tells which levels had mismatches.
TEST_P(LoadMismatch, FinalTextNamesTheLevels) {
    const MismatchCase& c = GetParam();
    CSimHarness h(c.nChip);
    h.m_dlg.m_nReplyTimeoutMs = 500;
    const uint32_t nCell = 0x0004;
    if (c.bWeakMin)
        h.m_sim.m_faults.weakAtVddMin.insert(nCell);
    if (c.bWeakMax)
        h.m_sim.m_faults.weakAtVddMax.insert(nCell);
    if (c.bStuck)
        h.m_sim.m_faults.stuckCells.insert(nCell);
    std::map<uint32_t, WORD> words;
    for (uint32_t a = 0; a < 16; a += 2)
        words[a] = static_cast<WORD>(0x30 + a);
    if (h.m_dlg.m_chip.nAlgorithm <= 4)
        words[0x400E] = 0x3FF2;
    h.WriteHexFile(CSimHarness::HexFromWords(words));
    h.m_host.m_boxAnswers.assign(8, kAnswerOk);
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_host.m_strStatus, c.pszFinal);
    // Every mismatch was passed over with OK.
    const bool bMismatch = c.bWeakMin || c.bWeakMax || c.bStuck;
    EXPECT_EQ(h.m_result.nOutcome, bMismatch ? EOutcome::kDoneWithExceptions : EOutcome::kDone);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LoadMismatch,
    ::testing::Values(
        MismatchCase{"None", 84, false, false, false, kPicSuccess},
        MismatchCase{"VddminOnly", 84, true, false, false,
                     "HEX файл загружен\n\nПроверка при Vddmin: кроме указаных в сообщениях, несовпадений "
                     "нет\nПроверка при Vddmax: ОК"},
        MismatchCase{
            "VddmaxOnly", 84, false, true, false,
            "HEX файл загружен\n\nПроверка при Vddmin:     ОК\nПроверка при Vddmax: кроме указаных в "
            "сообщениях, несовпадений нет"},
        MismatchCase{
            "Both", 84, true, true, false,
            "HEX файл загружен\nПроверка при Vddmin и Vddmax: кроме указаных в сообщениях, несовпадений "
            "нет"},
        // A serial EEPROM verifies once, at +5V; a mismatch passed over there still shows.
        MismatchCase{"EepromPassedOver", 146, false, false, true,
                     "HEX файл загружен\nПроверка: кроме указаных в сообщениях, несовпадений нет"}),
    [](const ::testing::TestParamInfo<MismatchCase>& p) { return std::string(p.param.pszName); });

} // namespace
