// Reads that go wrong: checksum boxes, the programmer's error code at the end of a stream, silence,
// report files that cannot be made, and start-up directories of any length.
#include "platform/Directory.h"
#include "support/ReadOpsFixture.h"

namespace {

using ReadFailure = CReadOpsTest;

const char kChecksumText[] = "Контрольная сумма не совпала!";
const char kTimeoutText[] = "Программатор не отвечает.";

std::vector<BYTE> Counting(int nCount) {
    std::vector<BYTE> bytes;
    for (int n = 0; n < nCount; ++n)
        bytes.push_back(static_cast<BYTE>(n + 1));
    return bytes;
}

// After a failed read the host sends 1 and then the closing step.
void ExpectFailedEnd(CScriptedPeer& peer) {
    peer.Expect({0x01, 0x01}).Reply({0x00});
}

TEST_F(ReadFailure, CancelInTheChecksumBoxFailsTheReadAndKeepsWhatArrived) {
    Choose(144); // SPI 64x8
    std::vector<BYTE> bytes = Counting(64);
    bytes.push_back(0x00); // STATUS
    bytes.push_back(static_cast<BYTE>(Sum(bytes) + 1));
    host.m_boxAnswers = {kAnswerCancel};
    peer.ExpectSetup(Packet(0x35)).ExpectParam(80, 0).Expect({3, 0x80, 0x00}).Reply(bytes);
    ExpectFailedEnd(peer);
    peer.Start();
    const COperationResult result = dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(result.strText, kChecksumText);
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].strText, kChecksumText);
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOkCancel); // OK is the default
    EXPECT_EQ(host.m_strStatus, "Чтение не удалось.");
    EXPECT_TRUE(EditorCalls().empty());
    const std::string strReport = ReadFile(ReportPath());
    ASSERT_EQ(strReport.size(), 4u * 49 + 10);
    EXPECT_EQ(strReport.substr(0, 49), "00000   0102 0304 0506 0708 090A 0B0C 0D0E 0F10\r\n");
}

TEST_F(ReadFailure, OkInTheChecksumBoxGoesOnToTheNextSection) {
    Choose(kPIC16F84A);
    std::vector<BYTE> main(2 * 1029, 0xFF);
    main.push_back(static_cast<BYTE>(Sum(main) ^ 0x55));
    std::vector<BYTE> eeprom = WithSum(std::vector<BYTE>(64, 0x12));
    host.m_boxAnswers = {kAnswerOk};
    peer.ExpectSetup(Packet(0x00)).ExpectParam(80, 0).Expect({3, 0x00, 0x08}).Reply(main);
    peer.ExpectSetup(Packet(0x10)).Expect({3, 0x80, 0x00}).Reply(eeprom);
    ExpectEnd();
    peer.Start();
    const COperationResult result = dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kChecksumText});
    EXPECT_EQ(host.m_strStatus, "Чтение завершено.");
    EXPECT_EQ(result.nOutcome, EOutcome::kDoneWithExceptions);
    EXPECT_EQ(EditorCalls().size(), 1u);
}

// The programmer ends a broken stream with 0xAA, the code and one byte, and falls silent.
struct ErrorCase {
    const char* pszName;
    int nChip;
    BYTE byMode;
    std::vector<BYTE> count; // the read command's count bytes
    int nGoodBytes;          // data bytes before the error marker
    std::vector<BYTE> marker = {0xAA, 0x04, 0x00};
};

class ReadErrorCode : public CReadOpsTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ReadErrorCode, IsShownAfterTheTimeOutWithoutPrefix) {
    const ErrorCase& c = GetParam();
    Choose(c.nChip);
    dlg.m_strLastStatus = "Программирование: "; // left by an earlier operation
    std::vector<BYTE> bytes = Counting(c.nGoodBytes);
    bytes.insert(bytes.end(), c.marker.begin(), c.marker.end());
    std::vector<BYTE> command = {3};
    command.insert(command.end(), c.count.begin(), c.count.end());
    peer.ExpectSetup(Packet(c.byMode)).ExpectParam(80, 0).Expect(command).Reply(bytes);
    ExpectFailedEnd(peer);
    peer.Start();
    const COperationResult result = dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              kTimeoutText, "Ошибка 4. Ошибка приема байта (программаторм от компьютера)"}));
    EXPECT_EQ(result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(result.strText, "Ошибка 4. Ошибка приема байта (программаторм от компьютера)");
    EXPECT_EQ(host.m_strStatus, "Чтение не удалось.");
    EXPECT_TRUE(EditorCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ReadErrorCode,
    ::testing::Values(ErrorCase{"ByteCells", 144, 0x35, {0x80, 0x00}, 10},
                      // 16-bit cells: the marker starts a cell, the silence comes inside the next one
                      ErrorCase{"WordCellsAligned", 157, 0x09, {0x80, 0x00}, 10},
                      ErrorCase{"WordCellsUnaligned", 157, 0x09, {0x80, 0x00}, 11},
                      // 16-bit cells: the three bytes as the first bytes of three cells
                      ErrorCase{
                          "WordCellsFirstBytes", 157, 0x09, {0x80, 0x00}, 10, {0xAA, 0, 0x04, 0, 0x00, 0}},
                      ErrorCase{"AtTheStart", kPIC16F84A, 0x00, {0x00, 0x08}, 0}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.pszName); });

TEST_F(ReadFailure, SilenceWithoutTheMarkerShowsOnlyTheTimeOut) {
    Choose(144);
    std::vector<BYTE> bytes = Counting(20);
    bytes[16] = 0xAA; // 0xAA among the data, but not three bytes before the silence
    peer.ExpectSetup(Packet(0x35)).ExpectParam(80, 0).Expect({3, 0x80, 0x00}).Reply(bytes);
    ExpectFailedEnd(peer);
    peer.Start();
    const COperationResult result = dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kTimeoutText});
    EXPECT_EQ(host.m_strStatus, "Чтение не удалось.");
    EXPECT_EQ(result.nOutcome, EOutcome::kNoResponse);
    EXPECT_EQ(result.strText, kTimeoutText);
}

// A programmer whose answer to the count slot was lost still waits for the slot's value: a read
// command and count sent now would be taken as that value and as commands. The read ends there.
TEST_F(ReadFailure, UnansweredCountSlotSendsNoReadCommand) {
    Choose(kPIC16F84A);
    peer.ExpectSetup(Packet(0x00)).Expect({0x0A, 80});
    ExpectFailedEnd(peer);
    peer.Start();
    dlg.OnRead();
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kTimeoutText});
    EXPECT_EQ(host.m_strStatus, "Чтение не удалось.");
    EXPECT_TRUE(EditorCalls().empty());
}

TEST_F(ReadFailure, SetupFailureSendsNothingMoreThanTheEnd) {
    Choose(kPIC16F84A);
    peer.ExpectSetup(Packet(0x00), 0x81, 1); // wrong sum: no message
    ExpectFailedEnd(peer);
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_TRUE(host.m_boxes.empty());
    EXPECT_EQ(host.m_strStatus, "Чтение не удалось.");
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
}

TEST_F(ReadFailure, ReportThatCannotBeCreatedIsTold) {
    Choose(144);
    dlg.m_szAppDir = m_strTempDir + "/missing/dir";
    peer.ExpectSetup(Packet(0x35));
    ExpectFailedEnd(peer);
    peer.Start();
    const COperationResult result = dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка открытия файла для чтения."});
    EXPECT_EQ(result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(result.strText, "Ошибка открытия файла для чтения.");
    EXPECT_EQ(host.m_strStatus, "Чтение не удалось.");
}

TEST_F(ReadFailure, ChipWithoutCellsCannotBeMapped) {
    Choose(167); // HCS365**
    peer.ExpectSetup(Packet(0x00));
    ExpectFailedEnd(peer);
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File map for reading could not be opened."});
    EXPECT_EQ(host.m_strStatus, "Чтение не удалось.");
}

TEST_F(ReadFailure, NoPortOrNoChipSendsNothing) {
    dlg.m_bPortOpen = 0;
    Choose(144);
    peer.Start();
    EXPECT_EQ(dlg.Run(EOperation::kRead).nOutcome, EOutcome::kPortUnavailable);
    dlg.m_bPortOpen = 1;
    dlg.m_nChipIndex = 0xFFFF;
    EXPECT_EQ(dlg.Run(EOperation::kRead).nOutcome, EOutcome::kRefused);
    peer.Finish();
    EXPECT_TRUE(peer.Sent().empty());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Выбраный порт занят!", "Укажите тип микроконтролера!"}));
}

TEST_F(ReadFailure, LongStartUpDirectoryWorks) {
    // Far beyond the 260 characters of a fixed path buffer, with blanks in it.
    std::string strDir = m_strTempDir;
    for (int i = 0; i < 8; ++i)
        strDir += "/a directory name of some length, number " + std::to_string(i);
    std::filesystem::create_directories(strDir);
    ASSERT_GT(strDir.size(), 300u);
    dlg.m_szAppDir = strDir;
    Choose(144);
    std::vector<BYTE> bytes = Counting(64);
    bytes.push_back(0x00);
    peer.ExpectSetup(Packet(0x35)).ExpectParam(80, 0).Expect({3, 0x80, 0x00}).Reply(WithSum(bytes));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kRead);
    peer.Finish();

    EXPECT_EQ(host.m_strStatus, "Чтение завершено.");
    ASSERT_EQ(EditorCalls().size(), 1u);
    EXPECT_EQ(EditorCalls()[0], JoinPath(strDir, "Read.txt"));
    EXPECT_EQ(ReadFile(strDir + "/Read.txt").size(), 4u * 49 + 10);
}

TEST_F(ReadFailure, WriterRefusesPositionsOutsideTheView) {
    Choose(144);
    ASSERT_TRUE(dlg.CreateReadReport());
    // Index 65 lies in no section of a 64-byte SPI EEPROM.
    EXPECT_FALSE(dlg.PutReportByte(0x12, 65));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка обращения к файлу read.txt."});
    // An entry of a PIC18C beyond its eight words: within the entry bound, but outside the file.
    Choose(kPIC18C452);
    ASSERT_TRUE(dlg.CreateReadReport());
    dlg.m_bReadingIdCfg = 1;
    EXPECT_TRUE(dlg.PutReportByte(0x40, 2 * 16384 + 15));
    EXPECT_FALSE(dlg.PutReportByte(0x40, 2 * 16384 + 16));
    EXPECT_EQ(BoxTexts().back(), "Ошибка1 обращения к файлу read.txt.");
    dlg.ReleaseReadReport();
}

} // namespace
