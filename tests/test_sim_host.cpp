// The host's operations against the simulator: a chip programmed, read, verified, blank-checked
// and erased end to end, and every fault setting meeting the reaction the host has for it.
#include "support/SimHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Runs the dialog's button handlers directly against a simulated chip and compares the status
// text, the message boxes and the chip's cells with what is expected. Each harness serves one
// catalogue chip. The HEX file, the faults and the box answers have to be in place before the
// handler that uses them is called. The later tests send the same operations through fault
// settings, garbage replies and the whole catalogue.
constexpr int kPic16F84A = 84;
constexpr int kPic16F877A = 97;
constexpr int kPic18F452 = 112;
constexpr int kSpi256 = 146;
constexpr int kI2C1K = 136;

const char kNoReply[] = "Программатор не отвечает.";

// Binary mode keeps each CR LF pair as it is in the file, which the size checks and the searches
// for "\r\n" depend on. A file that can't be opened gives an empty string, so the caller's
// comparison fails.
std::string ReadFile(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    std::stringstream ss;
    ss << file.rdbuf();
    return ss.str();
}

// Stops the simulator first, so that the error list no longer grows while it is read. Tests call
// this as the last step for a harness. Some have already called Stop to look at cells, so a second
// Stop has to do no harm.
void ExpectNoProtocolErrors(CSimHarness& h) {
    h.Stop();
    for (const std::string& s : h.m_sim.m_protocolErrors)
        ADD_FAILURE() << "the simulator did not expect: " << s;
}

// A PIC16F84A file with program words, ID words, the configuration word and data EEPROM bytes.
const std::map<uint32_t, WORD> kF84aImage = {{0x0000, 0x2805}, {0x0002, 0x0183}, {0x0010, 0x1683},
                                             {0x0012, 0x3FFF}, {0x4000, 0x0001}, {0x4006, 0x0004},
                                             {0x400E, 0x3FF1}, {0x4200, 0x00AB}, {0x4202, 0x00CD}};

TEST(SimHost, LoadThenReadVerifyAndBlankCheckAFlashPic) {
    CSimHarness h(kPic16F84A);
    h.WriteHexFile(CSimHarness::HexFromWords(kF84aImage));
    h.m_host.m_boxAnswers = {kAnswerOk};
    EXPECT_EQ(h.Run(EOperation::kProgram).nOutcome, EOutcome::kDone);
    EXPECT_EQ(h.m_dlg.m_strLastStatus,
              "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК");
    EXPECT_EQ(h.m_result.strText, h.m_dlg.m_strLastStatus);
    for (const auto& [nAddr, w] : kF84aImage)
        EXPECT_EQ(h.m_sim.CellAt(nAddr), w) << std::hex << nAddr;

    EXPECT_EQ(h.Run(EOperation::kVerify).nOutcome, EOutcome::kDone);
    EXPECT_EQ(h.m_host.m_strStatus, "Данные в HEX файле и памяти МК совпадают.");

    EXPECT_EQ(h.Run(EOperation::kRead).nOutcome, EOutcome::kDone);
    EXPECT_EQ(h.m_host.m_strStatus, "Чтение завершено.");
    std::string strReport = ReadFile(h.PathOf("Read.txt"));
    EXPECT_EQ(strReport.size(), 6717u);
    EXPECT_EQ(strReport.substr(0, 17), "00000   2805 0183");
    EXPECT_NE(strReport.find("DM:\r\n00000   00AB 00CD 00FF"), std::string::npos);
    EXPECT_NE(strReport.find("\r\nCFG=3FF1"), std::string::npos);

    // The chip holds the image: not blank.
    EXPECT_EQ(h.Run(EOperation::kBlank).nOutcome, EOutcome::kFailed);
    const std::string strBlank = h.m_dlg.m_strLastStatus;
    EXPECT_EQ(
        strBlank.rfind("Проверка чистоты памяти  окончена\nПамять программ чистая (кроме указаных ячеек)", 0),
        0u)
        << strBlank;
    EXPECT_NE(strBlank.find("\nID0=0x1\nID1=0x3FFF"), std::string::npos) << strBlank;
    EXPECT_NE(strBlank.find("\n\nCFG=0x3FF1"), std::string::npos) << strBlank;
    EXPECT_TRUE(h.m_host.m_boxes.size() > 1);
    ExpectNoProtocolErrors(h);
}

TEST(SimHost, EraseButtonsClearTheirAreas) {
    struct Case {
        int nChip;
        void (CZelkorDlg::*pfnButton)();
        std::vector<uint32_t> erased, kept;
    };
    const Case cases[] = {
        {kPic16F84A, &CZelkorDlg::OnErsPM, {0x0000}, {0x4000, 0x400E, 0x4200}},
        {kPic16F84A, &CZelkorDlg::OnErsDM, {0x4200}, {0x0000, 0x400E}},
        {kPic16F84A, &CZelkorDlg::OnErsCFG, {0x0000, 0x4000, 0x400E}, {0x4200}},
        {kPic18F452, &CZelkorDlg::OnErsDM, {0xF00000}, {0x0000}},
        {kPic18F452, &CZelkorDlg::OnErsCFG, {0x0000, 0x200000}, {0xF00000}},
        {76 /* PIC16F77 */, &CZelkorDlg::OnErsCFG, {0x0000, 0x400E}, {}},
        {165 /* MKW 1Kx16 */, &CZelkorDlg::OnErsDM, {0x0000, 0x07FE}, {}},
    };
    for (const Case& c : cases) {
        CSimHarness h(c.nChip);
        for (const auto* pList : {&c.erased, &c.kept})
            for (uint32_t nAddr : *pList)
                h.m_sim.SetCellAt(nAddr, 0x0001);
        h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
        (h.m_dlg.*c.pfnButton)();
        ASSERT_EQ(h.m_host.m_boxes.size(), 2u) << c.nChip;
        h.Stop();
        for (uint32_t nAddr : c.erased)
            EXPECT_NE(h.m_sim.CellAt(nAddr), 0x0001) << c.nChip << " " << std::hex << nAddr;
        for (uint32_t nAddr : c.kept)
            EXPECT_EQ(h.m_sim.CellAt(nAddr), 0x0001) << c.nChip << " " << std::hex << nAddr;
        ExpectNoProtocolErrors(h);
    }
    // PIC18F452 program memory: boot block and panel 2 only.
    CSimHarness h(kPic18F452);
    for (uint32_t nAddr : {0x0000u, 0x0200u, 0x2000u, 0x4000u})
        h.m_sim.SetCellAt(nAddr, 0x0001);
    h.m_host.m_eraseOptions = [](CEraseOptionsDlg& dlg) {
        dlg.m_bEraseBoot = 1;
        dlg.m_bErasePanel2 = 1;
        return true;
    };
    h.m_host.m_boxAnswers = {kAnswerOk};
    EXPECT_EQ(h.Run(EOperation::kErasePM).nOutcome, EOutcome::kDone);
    h.Stop();
    EXPECT_EQ(h.m_sim.CellAt(0x0000), 0xFFFF);
    EXPECT_EQ(h.m_sim.CellAt(0x0200), 0x0001);
    EXPECT_EQ(h.m_sim.CellAt(0x2000), 0xFFFF);
    EXPECT_EQ(h.m_sim.CellAt(0x4000), 0x0001);
    ExpectNoProtocolErrors(h);
}

TEST(SimHost, SerialEepromsProgramAndReadBack) {
    // I2C 1Kx8 with block selects, SPI 256x8 with its STATUS register.
    std::map<uint32_t, WORD> image;
    for (uint32_t n = 0; n < 1024; n += 37)
        image[2 * n] = static_cast<WORD>(n & 0xFF);
    CSimHarness i2c(kI2C1K);
    i2c.WriteHexFile(CSimHarness::HexFromWords(image));
    i2c.m_host.m_boxAnswers = {kAnswerOk};
    i2c.Run(EOperation::kProgram);
    EXPECT_EQ(i2c.m_dlg.m_strLastStatus, "HEX файл успешно загружен\n\nПроверка:     ОК");
    for (const auto& [nAddr, w] : image)
        EXPECT_EQ(i2c.m_sim.CellAt(nAddr), w) << std::hex << nAddr;
    ExpectNoProtocolErrors(i2c);

    CSimHarness spi(kSpi256);
    spi.WriteHexFile(CSimHarness::HexFromWords({{0x0000, 0x0012}, {0x01FE, 0x0034}}));
    spi.m_host.m_spiStatus = [](CSpiStatusDlg& dlg) {
        dlg.m_bWpen = 1;
        dlg.m_bBp0 = 1;
        return true;
    };
    spi.m_host.m_boxAnswers = {kAnswerOk};
    spi.Run(EOperation::kProgram);
    EXPECT_EQ(spi.m_sim.StatusRegister(), 0x84);
    spi.Run(EOperation::kRead);
    std::string strReport = ReadFile(spi.PathOf("Read.txt"));
    ASSERT_EQ(strReport.size(), 794u);
    EXPECT_EQ(strReport.substr(0, 10), "00000   12");
    EXPECT_EQ(strReport.substr(784), "STATUS  84");
    spi.Run(EOperation::kBlank);
    EXPECT_EQ(spi.m_dlg.m_strLastStatus, "Память чистая (кроме указаных ячеек), регистр STATUS=0x84");
    ExpectNoProtocolErrors(spi);
}

TEST(SimHost, Pic18ProgramsEveryAreaThroughAPty) {
    CSimHarness h(kPic18F452, CSimHarness::kPty);
    ASSERT_TRUE(h.IsServing());
    const std::map<uint32_t, WORD> image = {{0x0000, 0xEF12},   {0x0002, 0xF000},   {0x0100, 0x1234},
                                            {0x200000, 0x0201}, {0x300000, 0x2200}, {0x300002, 0x0E0F},
                                            {0xF00000, 0x0077}};
    h.WriteHexFile(CSimHarness::HexFromWords(image));
    h.m_host.m_boxAnswers = {kAnswerOk};
    h.Run(EOperation::kProgram);
    EXPECT_EQ(h.m_dlg.m_strLastStatus, "HEX файл успешно загружен\n\nПроверка:     ОК");
    h.Stop();
    for (const auto& [nAddr, w] : image)
        EXPECT_EQ(h.m_sim.CellAt(nAddr), w) << std::hex << nAddr;
    ExpectNoProtocolErrors(h);
}

// Each fault against the operation that meets it: the host's reaction, and no hang.
TEST(SimHost, FaultSettingsMeetTheHostsReactions) {
    struct Case {
        const char* pszName;
        int nChip;
        void (*pfnFault)(CSimFaults&);
        void (CZelkorDlg::*pfnOperation)();
        std::vector<std::string> boxes; // texts that must have been shown, in order
        const char* pszStatus;          // what the status area shows at the end (nullptr: anything)
        const std::map<uint32_t, WORD>* pImage = &kF84aImage;
    };
    const std::map<uint32_t, WORD> smallI2C = {{0x0000, 0x11}, {0x0002, 0x22}, {0x0004, 0x33}};
    // A stuck cell stays blank, so 0x0183 reads back as 0x3FFF. A weak cell reads with its lowest
    // bit flipped at one supply level only: 0x1683 becomes 0x1682 at Vddmin, and 0x4 becomes 0x5
    // at Vddmax. That is why only one of the two check lines changes in those cases.
    const Case cases[] = {
        {"not seated",
         kPic16F84A,
         [](CSimFaults& f) { f.bNotSeated = true; },
         &CZelkorDlg::OnRead,
         {"Возможно неверно установлена микросхема в сокету."},
         "Чтение не удалось."},
        {"old firmware",
         kPic16F877A,
         [](CSimFaults& f) { f.byFirmwareCode = 2; },
         &CZelkorDlg::OnRead,
         {"Выбраный тип микроконтроллера или EEPROM данной версией прошивки программатора не "
          "поддерживается."},
         "Чтение не удалось."},
        {"wrong sum",
         kPic16F84A,
         [](CSimFaults& f) { f.bWrongSetupSum = true; },
         &CZelkorDlg::OnRead,
         {},
         "Чтение не удалось."},
        {"silent",
         kPic16F84A,
         [](CSimFaults& f) { f.nSilentFromByte = 1; },
         &CZelkorDlg::OnRead,
         {kNoReply},
         "Чтение не удалось."},
        {"error in a byte read",
         kSpi256,
         [](CSimFaults& f) {
             // Counts cells from 1, so nine bytes arrive before the error. The stream then breaks
             // off, which is why the no-reply box comes before the one that names the error.
             f.nErrorInReadAt = 10;
             f.byErrorCode = 4;
         },
         &CZelkorDlg::OnRead,
         {kNoReply, "Ошибка 4. Ошибка приема байта (программаторм от компьютера)"},
         "Чтение не удалось."},
        {"error in a word read",
         kPic16F84A,
         [](CSimFaults& f) {
             f.nErrorInReadAt = 10;
             f.byErrorCode = 19;
         },
         &CZelkorDlg::OnRead,
         {kNoReply, "Ошибка 19. Ошибка определения типа MK"},
         "Чтение не удалось."},
        {"bad read checksum",
         kSpi256,
         [](CSimFaults& f) { f.bBadReadChecksum = true; },
         &CZelkorDlg::OnRead,
         {"Контрольная сумма не совпала!"},
         "Чтение завершено."},
        {"error on a chunk",
         kPic16F84A,
         [](CSimFaults& f) {
             // Counts chunks from 1: the very first chunk is answered with the error code, so the
             // load stops at its start.
             f.nErrorOnChunk = 1;
             f.byErrorCode = 25;
         },
         &CZelkorDlg::OnLoad,
         {"При выполнении этой операции содержимое памяти МК будет изменено!",
          "Программирование: Ошибка 25. EEPROM I2C не принимает управляющее слово (в течение 30мс нет ask)"},
         nullptr},
        {"stuck cell",
         kPic16F84A,
         [](CSimFaults& f) { f.stuckCells = {0x0002}; },
         &CZelkorDlg::OnLoad,
         {"При выполнении этой операции содержимое памяти МК будет изменено!",
          "Неудается запрограммировать ячейку!\n\nАдрес (в HEX файле):  0x2\nПрограммируется слово     "
          "0x183\n"
          "Считывается из памяти     0x3FFF"},
         nullptr},
        {"weak at Vddmin",
         kPic16F84A,
         [](CSimFaults& f) { f.weakAtVddMin = {0x0010}; },
         &CZelkorDlg::OnLoad,
         {"При выполнении этой операции содержимое памяти МК будет изменено!",
          "Проверка при Vddmin.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x10\nСчитываются из HEX "
          "файла  "
          "0x1683\nСчитываются из памяти     0x1682"},
         "HEX файл загружен\n\nПроверка при Vddmin: кроме указаных в сообщениях, несовпадений нет\nПроверка "
         "при "
         "Vddmax: ОК"},
        {"weak at Vddmax",
         kPic16F84A,
         [](CSimFaults& f) { f.weakAtVddMax = {0x4006}; },
         &CZelkorDlg::OnLoad,
         {"При выполнении этой операции содержимое памяти МК будет изменено!",
          "Проверка при Vddmax.\nНе совпадает ID!\n\nАдрес (в HEX файле):  0x4006\nСчитываются из HEX файла  "
          "0x4\n"
          "Считываются из памяти     0x5"},
         "HEX файл загружен\n\nПроверка при Vddmin:     ОК\nПроверка при Vddmax: кроме указаных в "
         "сообщениях, "
         "несовпадений нет"},
    };
    for (const Case& c : cases) {
        CSimHarness h(c.nChip);
        // Some faults leave the host without a reply, and each such wait lasts the full timeout,
        // so it is kept short. It must be set before the operation starts.
        h.m_dlg.m_nReplyTimeoutMs = 200;
        c.pfnFault(h.m_sim.m_faults);
        h.WriteHexFile(CSimHarness::HexFromWords(*c.pImage));
        // The Load's confirmation; every later box takes its default button.
        if (c.pfnOperation == &CZelkorDlg::OnLoad)
            h.m_host.m_boxAnswers = {kAnswerOk};
        (h.m_dlg.*c.pfnOperation)();
        std::vector<std::string> shown = h.m_host.BoxTexts();
        size_t nAt = 0;
        for (const std::string& strBox : c.boxes) {
            // Each search starts after the previous match, so the expected boxes have to come in
            // this order, with others allowed between them. When one is missing the position stays
            // put, and the remaining texts are still looked for.
            auto it = std::find(shown.begin() + static_cast<long>(nAt), shown.end(), strBox);
            EXPECT_NE(it, shown.end()) << c.pszName << ": no box " << strBox;
            nAt = it == shown.end() ? nAt : static_cast<size_t>(it - shown.begin()) + 1;
        }
        // An empty list is a check of its own: the operation must fail without showing a box, as
        // with the wrong set-up sum.
        if (c.boxes.empty()) {
            EXPECT_TRUE(shown.empty()) << c.pszName << ": " << (shown.empty() ? "" : shown[0]);
        }
        if (c.pszStatus) {
            EXPECT_EQ(h.m_host.m_strStatus, c.pszStatus) << c.pszName;
        }
    }
}

TEST(SimHost, GarbageRepliesEndEveryOperationWithoutAHang) {
    for (uint32_t nSeed = 1; nSeed <= 3; ++nSeed) {
        CSimHarness h(kPic16F84A);
        h.m_dlg.m_nReplyTimeoutMs = 100;
        h.m_sim.m_faults.dGarbageRate = 0.2;
        h.m_sim.m_faults.nGarbageSeed = nSeed;
        h.WriteHexFile(CSimHarness::HexFromWords(kF84aImage));
        h.m_host.m_boxAnswers = {kAnswerOk};
        h.Run(EOperation::kProgram);
        h.Run(EOperation::kRead);
        h.Run(EOperation::kBlank);
        h.Run(EOperation::kVerify);
        h.Stop();
        EXPECT_GT(h.m_sim.m_nBytesReceived, 0u) << nSeed;
    }
}

} // namespace

namespace {

// A small image per family: the first and the last program cell, and the ID, configuration and
// data-EEPROM cells where the family has them.
std::map<uint32_t, WORD> SweepImage(const CChipRow& row) {
    // The size in program cells. Each takes two HEX addresses, so the last one starts at 2 * P -
    // 2, which is 0x07FE for 1024 words.
    const uint32_t P = row.nProgSize;
    const DWORD nFamily = row.nAlgorithm;
    std::map<uint32_t, WORD> image;
    // Both program values fit in 12 bits, the narrowest words among these families, so each chip
    // can hold them unchanged.
    if (nFamily <= 4) {
        image[0] = 0x0A5;
        image[2 * P - 2] = 0x0123;
        // In the 12-bit families the ID words follow program memory, so their address moves with
        // its size, while the configuration word stays at 0x1FFE. The other branch has fixed
        // addresses for both.
        if (nFamily <= 2) {
            image[2 * P] = 0x0001;
            image[0x1FFE] = 0x0FF5;
        } else {
            image[0x4000] = 0x0001;
            image[0x400E] = 0x3FF1;
        }
        if (row.nCfgCount == 2)
            image[0x4010] = 0x3FFC;
        if (nFamily == 4) {
            image[0x4200] = 0x55;
            // The last data EEPROM cell: 64 bytes give 0x4200 + 2 * 63 = 0x427E. This relies on
            // nDataSize being at least 1.
            image[0x4200 + 2u * (row.nDataSize - 1)] = 0x66;
        }
    } else if (nFamily <= 6) {
        image[0] = 0x1234;
        image[2 * P - 2] = 0x5678;
        image[0x200000] = 0x0102;
        image[0x300002] = 0x0F0F;
        if (nFamily == 5)
            image[0xF00000] = 0x55;
    } else {
        // A byte cell can't hold the upper half of a word, so those chips get values below 0x100.
        // First and last cell differ, which shows up a mix-up of the two.
        image[0] = row.bByteCells ? 0x5A : 0x1234;
        image[2 * P - 2] = row.bByteCells ? 0xA5 : 0x4321;
    }
    return image;
}

TEST(SimHost, EveryChipOfTheCatalogueLoadsAndReadsBack) {
#ifdef _WIN32
    // Under Wine the exchanges run many times slower: every seventh chip of the catalogue.
    constexpr int kStride = 7;
#else
    constexpr int kStride = 1;
#endif
    for (int nChip = 0; nChip < kChipCount; nChip += kStride) {
        const CChipRow& row = ChipRow(nChip);
        if (row.nProgSize == 0) // the HCS entries hold nothing to program
            continue;
        CSimHarness h(nChip);
        h.m_dlg.m_nReplyTimeoutMs = 300;
        const std::map<uint32_t, WORD> image = SweepImage(row);
        h.WriteHexFile(CSimHarness::HexFromWords(image));
        h.m_host.m_boxAnswers = {kAnswerOk};
        h.Run(EOperation::kProgram);
        EXPECT_EQ(h.m_host.m_strStatus.rfind("HEX файл успешно загружен", 0), 0u)
            << row.pszName << ": " << h.m_host.m_strStatus;
        h.Run(EOperation::kRead);
        EXPECT_EQ(h.m_host.m_strStatus, "Чтение завершено.") << row.pszName;
        h.Stop();
        for (const auto& [nAddr, w] : image)
            EXPECT_EQ(h.m_sim.CellAt(nAddr), w) << row.pszName << " " << std::hex << nAddr;
        for (const std::string& s : h.m_sim.m_protocolErrors)
            ADD_FAILURE() << row.pszName << ": the simulator did not expect: " << s;
    }
}

} // namespace

namespace {

TEST(SimHost, EveryChipOfTheCatalogueIsBlankWhenErased) {
    for (int nChip = 0; nChip < kChipCount; ++nChip) {
        const CChipRow& row = ChipRow(nChip);
        CSimHarness h(nChip);
        h.Run(EOperation::kBlank);
        const std::string& strResult = h.m_dlg.m_strLastStatus;
        EXPECT_NE(strResult.find("чистая"), std::string::npos) << row.pszName << ": " << strResult;
        EXPECT_EQ(strResult.find("кроме"), std::string::npos) << row.pszName << ": " << strResult;
        bool bPic = row.nAlgorithm <= 6, bPic18 = row.nAlgorithm == 5 || row.nAlgorithm == 6;
        EXPECT_EQ(strResult.find("\nЯчейки ID чистые") != std::string::npos, bPic)
            << row.pszName << ": " << strResult;
        EXPECT_EQ(strResult.find("\nБайты конфигурации чистые") != std::string::npos, bPic18) << row.pszName;
        EXPECT_TRUE(h.m_host.m_boxes.empty()) << row.pszName;
        ExpectNoProtocolErrors(h);
    }
}

} // namespace

namespace {

// Serves the simulator on the dialog's queues one host byte at a time and cuts short the reply that
// holds reply byte nCut (counted from 0; 0: no cut): a programmer that falls silent in the middle of
// a reply and takes the host's next byte as a new command. It notes where each reply to one host byte
// starts and how long it is.
class CCutPeer {
public:
    CCutPeer(CSimulator& sim, CSerialLink& link, uint64_t nCut) : m_sim(sim), m_link(link), m_nCut(nCut) {
        m_thread = std::thread([this] { Run(); });
    }
    ~CCutPeer() { Stop(); }
    void Stop() {
        m_evStop.SetEvent();
        if (m_thread.joinable())
            m_thread.join();
    }
    struct Reply {
        uint64_t nStart; // bytes of earlier replies
        size_t nLength;
    };
    std::vector<Reply> m_replies; // read after Stop()

private:
    void Run() {
        CEvent* events[2] = {&m_link.m_txQueue.m_evData, &m_evStop};
        uint64_t nSent = 0;
        while (WaitForAnyEvent(events, 2, INFINITE_WAIT) == 0) {
            BYTE by;
            while (m_link.m_txQueue.Get(by)) {
                std::vector<BYTE> out;
                m_sim.Receive(by, out);
                if (out.empty())
                    continue;
                // The reply that holds the cut loses its rest; later replies come again.
                const bool bCutHere = m_nCut != 0 && nSent <= m_nCut && m_nCut < nSent + out.size();
                m_replies.push_back({nSent, out.size()});
                const size_t nKeep = bCutHere ? static_cast<size_t>(m_nCut - nSent) : out.size();
                m_link.m_rxQueue.Put(out.data(), static_cast<int>(nKeep));
                nSent += out.size();
                if (bCutHere)
                    m_sim.LineClosed(); // a scan waiting for the host's decision is dropped too
            }
        }
    }

    CSimulator& m_sim;
    CSerialLink& m_link;
    const uint64_t m_nCut;
    CEvent m_evStop{false, true};
    std::thread m_thread;
};

struct CutCase {
    const char* pszName;
    const char* pszChip;
    void (CZelkorDlg::*pfnOperation)();
    bool bChipHoldsImage; // else the chip is erased
    void (*pfnFault)(CSimFaults&) = nullptr;
};

const CutCase kCutCases[] = {
    {"ReadFlashPic", "PIC16F84A", &CZelkorDlg::OnRead, true},
    {"ReadPic18", "PIC18F1220", &CZelkorDlg::OnRead, true},
    {"ReadSpi", "SPI 256x8", &CZelkorDlg::OnRead, true},
    {"BlankFlashPic", "PIC16F84A", &CZelkorDlg::OnBlankCheck, true},
    {"BlankPic18", "PIC18F1220", &CZelkorDlg::OnBlankCheck, true},
    {"BlankSpi", "SPI 256x8", &CZelkorDlg::OnBlankCheck, true},
    {"VerifyFlashPic", "PIC16F84A", &CZelkorDlg::OnVerify, true},
    {"VerifyPic18", "PIC18F1220", &CZelkorDlg::OnVerify, true},
    {"VerifyMismatch", "PIC16F84A", &CZelkorDlg::OnVerify, false},
    {"VerifyProgrammerError", "PIC16F84A", &CZelkorDlg::OnVerify, true,
     [](CSimFaults& f) { f.nErrorOnChunk = 2; }},
    {"VerifyWordByWordMismatch", "AT24C01", &CZelkorDlg::OnVerify, false},
    {"VerifyWordByWordError", "AT24C01", &CZelkorDlg::OnVerify, true,
     [](CSimFaults& f) { f.nErrorOnChunk = 2; }},
    {"LoadFlashPic", "PIC16F84A", &CZelkorDlg::OnLoad, false},
    {"LoadPic18", "PIC18F1220", &CZelkorDlg::OnLoad, false},
    {"LoadStuckCells", "PIC16F84A", &CZelkorDlg::OnLoad, false,
     [](CSimFaults& f) {
         f.stuckCells = {0x0002, 0x400E};
     }},
    // Programming commands of its own and two configuration words.
    {"LoadCommandsOfItsOwn", "PIC16F88", &CZelkorDlg::OnLoad, false,
     [](CSimFaults& f) { f.stuckCells = {0x4010}; }},
    {"LoadSpi", "SPI 256x8", &CZelkorDlg::OnLoad, false},
};

class ReplyCut : public ::testing::TestWithParam<CutCase> {
protected:
    // Runs the operation with only the first nCut reply bytes delivered (0: all); returns where each
    // reply started and how long it was.
    std::vector<CCutPeer::Reply> Run(uint64_t nCut) {
        const CutCase& c = GetParam();
        const int nChip = FindChipByName(c.pszChip);
        m_pHarness = std::make_unique<CSimHarness>(nChip);
        CSimHarness& h = *m_pHarness;
        h.Stop();
        const std::map<uint32_t, WORD> image = SweepImage(ChipRow(nChip));
        h.WriteHexFile(CSimHarness::HexFromWords(image));
        if (c.bChipHoldsImage)
            for (const auto& [nAddr, w] : image)
                h.m_sim.SetCellAt(nAddr, w);
        if (c.pfnFault)
            c.pfnFault(h.m_sim.m_faults);
        // The confirmation and every cell a blank check reports: go on.
        h.m_host.m_boxAnswers.assign(16, kAnswerOk);
        // The whole run waits as long as a real port would: only the cut runs are meant to time out.
        h.m_dlg.m_nReplyTimeoutMs = nCut == 0 ? kReplyTimeoutMs : 50;
        h.m_dlg.m_bPortOpen = 1;
        CCutPeer peer(h.m_sim, h.m_dlg.m_link, nCut);
        (h.m_dlg.*c.pfnOperation)();
        peer.Stop();
        return peer.m_replies;
    }
    std::unique_ptr<CSimHarness> m_pHarness;
};

// Wherever the programmer falls silent, at the first byte of a reply, at its second or in its last
// three (a checksum, a configuration word, a STATUS byte), the operation ends as a programmer that
// does not respond (the read and the blank check go on after the reply to the count's upper byte,
// which a programmer that does not take it follows with silence).
TEST_P(ReplyCut, EndsAsNoResponseWhereverTheReplyStops) {
    const std::vector<CCutPeer::Reply> replies = Run(0);
    const EOutcome nWhole = m_pHarness->m_dlg.m_nOutcome;
    ASSERT_NE(nWhole, EOutcome::kNone);
    ASSERT_NE(nWhole, EOutcome::kNoResponse) << m_pHarness->m_host.m_strStatus;
    std::set<uint64_t> cuts;
    for (const auto& [nStart, nLength] : replies)
        for (uint64_t nAt :
             {nStart, nStart + 1, nStart + nLength - 3, nStart + nLength - 2, nStart + nLength - 1})
            if (nAt >= nStart && nAt < nStart + nLength)
                cuts.insert(nAt);
    for (uint64_t nCut : cuts) {
        if (nCut == 0)
            continue; // no reply at all: the silent programmer of the cases above
        Run(nCut);
        const CSimHarness& h = *m_pHarness;
        const std::vector<std::string> boxes = h.m_host.BoxTexts();
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), kNoReply), boxes.end()) << "cut at " << nCut;
        // The first reason stays: a failure met before the silence (a cell found not blank).
        EXPECT_TRUE(h.m_dlg.m_nOutcome == EOutcome::kNoResponse ||
                    (nWhole == EOutcome::kFailed && h.m_dlg.m_nOutcome == nWhole))
            << "cut at " << nCut;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, ReplyCut, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& p) {
                             return std::string(p.param.pszName);
                         });

} // namespace
