// Verifications that stop or report oddly: Cancel, programmer errors with and without their code,
// cells outside every region, plain titles, the 12-bit configuration word, the word-by-word path.
#include "support/VerifyFixture.h"

namespace {

using VerifyFailure = CVerifyTest;

const char kTimeoutText[] = "Программатор не отвечает.";
// Two words, low byte first: 0x1234, then 0x5678 two HEX addresses further on.
const std::vector<BYTE> kTwoWords = {0x34, 0x12, 0x78, 0x56};

TEST_F(VerifyFailure, CancelInTheMismatchBoxStopsThePass) {
    Choose(kPIC16C61);
    // The second record is there to show that nothing more is sent after Cancel: the script below
    // has no chunk for 0x0004.
    UseHex({{0x0000, 0, kTwoWords}, {0x0004, 0, kTwoWords}});
    host.m_boxAnswers = {kAnswerCancel};
    // A position other than 0, so that the check at the end proves a reset.
    host.m_nProgressPos = 7;
    // An index other than the 1 expected at the end, so the pass must put back both the combo box
    // and the dialog's own copy.
    dlg.m_nVddIndex = 2;
    // A mismatch reply is a distance and the chip's word, low byte first. The distance counts back
    // from the end of the chunk's data: 4 - 2 = 2, so this one names the second word, 0x5678,
    // against 0x0000 in the chip.
    peer.ExpectSetup(PacketAt(0x00, 2))
        .Expect({5})
        .Expect(Chunk(0x00, 0x00, kTwoWords))
        .Reply({2, 0x00, 0x00});
    peer.Expect({1}).Expect({0x01}).Reply({0x00}); // stop, then the closing step
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_strStatus, "");
    EXPECT_EQ(host.m_nProgressPos, 0);
    EXPECT_EQ(host.m_comboSel[IDC_VDD_COMBO], 1);
    EXPECT_EQ(dlg.m_nVddIndex, 1);
    EXPECT_EQ(dlg.m_nVerifyMismatch, 1);
}

TEST_F(VerifyFailure, ProgrammerErrorIsShownWithItsPrefix) {
    Choose(kPIC16C61);
    UseHex({{0x0000, 0, kTwoWords}});
    // 0xAA announces an error and the byte after it is the code, here 3, which the box shows with
    // the operation's name in front.
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect(Chunk(0x00, 0x00, kTwoWords)).Reply({0xAA, 0x03});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Проверка: Ошибка 3. Принята неадекватная команда"});
    EXPECT_EQ(host.m_strStatus, "");
    EXPECT_EQ(dlg.m_strVerifyResult, "");
}

TEST_F(VerifyFailure, MissingErrorCodeFailsThePass) {
    Choose(kPIC16C61);
    // Two records, so that a pass that went on after the failure would send a chunk the script
    // does not have.
    UseHex({{0x0000, 0, kTwoWords}, {0x0004, 0, kTwoWords}});
    dlg.m_strLastStatus = "Проверка чистоты памяти  окончена\nПамять программ чистая"; // an earlier result
    // 0xAA arrives but its code does not, so the wait for the second byte runs out and the box
    // shows the plain timeout text, without the prefix of a numbered error.
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect(Chunk(0x00, 0x00, kTwoWords)).Reply({0xAA});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kTimeoutText});
    // Neither a match nor the earlier operation's text.
    EXPECT_EQ(host.m_strStatus, "");
    EXPECT_EQ(dlg.m_strVerifyResult, "");
}

TEST_F(VerifyFailure, SilenceAfterAChunkShowsNoEarlierText) {
    Choose(kPIC16C61);
    UseHex({{0x0000, 0, kTwoWords}});
    // A text from an earlier operation, planted to show that a failed pass does not display it as
    // its own result.
    dlg.m_strLastStatus = "Чтение завершено.";
    // The chunk gets no reply at all, not even 0xAA.
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect(Chunk(0x00, 0x00, kTwoWords));
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kTimeoutText});
    EXPECT_EQ(host.m_strStatus, "");
}

TEST_F(VerifyFailure, CellOutsideEveryRegionIsAReaderErrorThatStopsTheProgrammer) {
    Choose(kPIC16C61); // 1024 words: a record at 0x0800 passes the HEX check but lies in no region
    // HEX addresses count bytes, so 1024 words end at 0x07FF and 0x0800 is the first address past
    // them.
    UseHex({{0x0800, 0, kTwoWords}});
    host.m_boxAnswers = {kAnswerOk}; // go on with data outside the chip
    // Chunk takes the low address byte first, so 0x00, 0x08 is 0x0800. Distance 4 on a 4-byte
    // record names its first word: 0x0800 + 4 - 4 = 0x0800, the address in the status text.
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect(Chunk(0x00, 0x08, kTwoWords)).Reply({4, 0x00, 0x00});
    // The programmer waits for its decision: stop, then the closing step is answered.
    peer.Expect({1});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    // The one box is the HEX check's question. The cell with no region ends in the status line and
    // opens no mismatch box.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"В строке 1 HEX файла адрес 0x800 вне памяти выбранной "
                                                   "микросхемы. Продолжить?"});
    EXPECT_EQ(host.m_strStatus,
              "Ошибка чтения HEX файла по адресу 0x800\nЕсли ошибка будет повторяться, обратитесь к "
              "разработчику.");
}

TEST_F(VerifyFailure, DistanceBeyondTheRecordIsNotFollowedIntoTheText) {
    Choose(kPIC16C61);
    UseHex({{0x0010, 0, kTwoWords}});
    // 0x30 bytes back from the end of a 4-byte record: no cell of the file.
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect(Chunk(0x10, 0x00, kTwoWords)).Reply({0x30, 0x00, 0x00});
    peer.Expect({1});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    EXPECT_TRUE(host.m_boxes.empty());
    // rfind with position 0 is a test for a prefix. The address that follows is left open, since
    // such a distance names no real cell.
    EXPECT_EQ(host.m_strStatus.rfind("Ошибка чтения HEX файла по адресу 0x", 0), 0u);
}

// A distance below one word's two bytes points at the chunk's checksum or past it: no cell either.
class VerifyDistanceBelowAWord : public CVerifyTest, public ::testing::WithParamInterface<BYTE> {};

TEST_P(VerifyDistanceBelowAWord, IsAReaderErrorThatStopsTheProgrammer) {
    Choose(kPIC16C61);
    UseHex({{0x0010, 0, kTwoWords}});
    // With four data bytes, distances 4 and 2 name the two words. Distances 0 and 1 reach neither,
    // so the dialog must answer with 1, stop, rather than report a mismatch.
    peer.ExpectSetup(Packet(0x00))
        .Expect({5})
        .Expect(Chunk(0x10, 0x00, kTwoWords))
        .Reply({GetParam(), 0x00, 0x00});
    peer.Expect({1});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    EXPECT_TRUE(host.m_boxes.empty());
    EXPECT_EQ(host.m_strStatus.rfind("Ошибка чтения HEX файла по адресу 0x", 0), 0u) << host.m_strStatus;
    // The outcome must be a failure as well, since the status text alone would not tell the
    // dialog's callers that the pass did not succeed.
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kFailed);
}

INSTANTIATE_TEST_SUITE_P(Distances, VerifyDistanceBelowAWord, ::testing::Values(0x00, 0x01));

TEST_F(VerifyFailure, Pic18cDataSegmentIsNoRegion) {
    Choose(kPIC18C452);
    // The upper address record comes first, so the data that follows belongs at 0xF00000 and not
    // at 0x0000.
    UseHex({UpperRecord(0xF0), {0x0000, 0, kTwoWords}});
    host.m_boxAnswers = {kAnswerOk}; // go on with data outside the chip
    // A new upper address cannot be sent inside an open stream: 0xFF closes it, parameter 25 takes
    // 0xF0, and a second 5 opens the stream again.
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect({0xFF}).ExpectParam(25, 0xF0).Expect({5});
    // Distance 2 from the end of four bytes at 0xF00000 is 0xF00002. The decision sent back is 1,
    // as for other cells outside the regions.
    peer.Expect(Chunk(0x00, 0x00, kTwoWords)).Reply({2, 0x00, 0x00}).Expect({1});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();
    // The whole address, as every PIC18 report names it.
    EXPECT_EQ(host.m_strStatus.rfind("Ошибка чтения HEX файла по адресу 0xF00002\n", 0), 0u);
}

TEST_F(VerifyFailure, CellBeyondAnEepromGetsAPlainTitleNotThePreviousOne) {
    Choose(134); // I2C 256x8; the record at 0x0200 lies beyond the chip and is accepted in the HEX check
    UseHex({{0x0000, 0, kTwoWords}, {0x0200, 0, kTwoWords}});
    // One answer for the HEX check's question and one for each of the two mismatches, in that
    // order.
    host.m_boxAnswers = {kAnswerOk, kAnswerOk, kAnswerOk};
    peer.ExpectSetup(Packet(0x33)).Expect({5});
    // Decision 0 means go on, and the programmer confirms it with 0x85 before the next chunk is
    // sent. Distance 2 names the word at 0x0002, 0x5678 in the file against 0x11 in the chip.
    peer.Expect(Chunk(0x00, 0x00, kTwoWords)).Reply({2, 0x11, 0x00}).Expect({0}).Reply({0x85});
    peer.Expect(Chunk(0x00, 0x02, kTwoWords)).Reply({4, 0x22, 0x00}).Expect({0}).Reply({0x85});
    peer.Expect({0xFF});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    ASSERT_EQ(host.m_boxes.size(), 3u); // the HEX check's question, then two mismatches
    EXPECT_EQ(host.m_boxes[1].strText, "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x2\n"
                                       "Считываются из HEX файла  0x5678\nСчитываются из памяти     0x11");
    // The cell at 0x0200 has no region, so the line about differing data is absent. If the title
    // were kept from box to box, the one from address 0x2 would appear here again.
    EXPECT_EQ(host.m_boxes[2].strText, "Проверка.\n\nАдрес (в HEX файле):  0x200\n"
                                       "Считываются из HEX файла  0x1234\nСчитываются из памяти     0x22");
    // Going on after each mismatch still completes the pass, but the closing text has to mention
    // the exceptions.
    EXPECT_EQ(host.m_strStatus, "Данные в HEX файле и памяти МК совпадают, кроме указанных в сообщениях.");
}

TEST_F(VerifyFailure, TwelveBitConfigurationEqualToTheChipsWordGetsAPlainTitle) {
    Choose(kPIC16C54C);
    UseHex({{0x1FFE, 0, {0xF9, 0x0F}}});
    // These bytes form 0x0FF9, the same word as in the file, while the programmer reports 0x0FFF.
    // The mismatch is still shown, but under the plain title.
    dlg.m_byCfgLow = 0xF9; // from an earlier read of this chip
    dlg.m_byCfgHigh = 0x0F;
    // The record holds a single word, so distance 2 points at its start, 0x1FFE.
    peer.ExpectSetup(Packet(0x00)).Expect({5}).Expect(Chunk(0xFE, 0x1F, {0xF9, 0x0F})).Reply({2, 0xFF, 0x0F});
    peer.Expect({0}).Reply({0x85}).Expect({0xFF});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Проверка.\n\nАдрес (в HEX файле):  0x1FFE\n"
                                       "Считываются из HEX файла  0xFF9\nСчитываются из памяти     0xFFF"});
}

TEST_F(VerifyFailure, HexCheckFailureSendsNothing) {
    Choose(kPIC16C61);
    dlg.SetHexPath(m_strTempDir + "/missing.hex");
    // No setup packet is scripted, so a dialog that began the pass without a readable HEX file
    // would go against the script.
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].strText.rfind("Приложение не может открыть HEX файл.", 0), 0u);
}

// AT24C01 (128 bytes): verified word by word with command 2.
class WordByWord : public CVerifyTest {
protected:
    // Builds the frame for one word: a leading 2, the address low byte first, the two data bytes,
    // and the sum of all five cut to eight bits. Word(0x0002, 0x78, 0x56) ends in 02 + 02 + 00 +
    // 78 + 56 = 0xD2.
    static std::vector<BYTE> Word(WORD wAddr, BYTE by1, BYTE by2) {
        const BYTE byLow = static_cast<BYTE>(wAddr & 0xFF), byHigh = static_cast<BYTE>(wAddr >> 8);
        return {2, byLow, byHigh, by1, by2, static_cast<BYTE>(2 + byLow + byHigh + by1 + by2)};
    }
};

TEST_F(WordByWord, MatchingFile) {
    Choose(132);
    // An upper address of 0 adds nothing to the exchange, and the gap between 0x0004 and 0x0010 is
    // skipped rather than filled with blank words.
    UseHex({UpperRecord(0x00), {0x0000, 0, kTwoWords}, {0x0010, 0, {0xAB, 0x00}}});
    peer.ExpectSetup(Packet(0x33)).Expect({5});
    // Each word waits for its own 0x85 before the next one goes out.
    peer.Expect(Word(0x0000, 0x34, 0x12)).Reply({0x85}).Expect(Word(0x0002, 0x78, 0x56)).Reply({0x85});
    peer.Expect(Word(0x0010, 0xAB, 0x00)).Reply({0x85}).Expect({0xFF});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();
    EXPECT_EQ(host.m_strStatus, "Данные в HEX файле и памяти МК совпадают.");
}

TEST_F(WordByWord, FirstDifferingByteEndsThePassAndIsShown) {
    Choose(132);
    UseHex({{0x0000, 0, kTwoWords}});
    peer.ExpectSetup(Packet(0x33)).Expect({5});
    // 0x01 reports a difference and is followed by the chip's byte, 0x77. The comparison is by
    // byte here, so the text shows 0x78 and not the word 0x5678. No 0xFF is scripted after it, as
    // the pass ends at once.
    peer.Expect(Word(0x0000, 0x34, 0x12)).Reply({0x85}).Expect(Word(0x0002, 0x78, 0x56)).Reply({0x01, 0x77});
    ExpectEnd();
    peer.Start();
    dlg.Run(EOperation::kVerify);
    peer.Finish();

    const std::string strText = "Проверка.\nНе совпадают данные!\n\nАдрес (в HEX файле):  0x2\n"
                                "Считываются из HEX файла  0x78\nСчитываются из памяти     0x77";
    EXPECT_EQ(dlg.m_strVerifyResult, strText);
    EXPECT_EQ(host.m_strStatus, strText);
}

TEST_F(WordByWord, ReportsOffPassOverMismatches) {
    Choose(132);
    UseHex({{0x0000, 0, kTwoWords}});
    // SendHexWords is called directly here, without Run, so the test has to check the HEX file
    // itself first, and neither a setup packet nor a closing step is scripted.
    ASSERT_TRUE(dlg.CheckHexFile());
    // The first word is answered with 0x01 alone, with no chip byte after it. With reports off the
    // dialog must not wait for one but go straight on to the second word.
    peer.Expect(Word(0x0000, 0x34, 0x12)).Reply({0x01}).Expect(Word(0x0002, 0x78, 0x56)).Reply({0x85});
    peer.Expect({0xFF});
    peer.Start();
    // The result is TRUE although a word differed: with FALSE passed in, a mismatch does not count
    // as a failure of the pass.
    EXPECT_TRUE(dlg.SendHexWords(FALSE));
    peer.Finish();
}

TEST_F(WordByWord, ProgrammerError) {
    Choose(132);
    UseHex({{0x0000, 0, kTwoWords}});
    ASSERT_TRUE(dlg.CheckHexFile());
    // The code is sent in hex and shown in decimal: 0x19 is error 25. The second word is not
    // scripted, so the error must end the pass.
    peer.Expect(Word(0x0000, 0x34, 0x12)).Reply({0xAA, 0x19});
    peer.Start();
    EXPECT_FALSE(dlg.SendHexWords(TRUE));
    peer.Finish();
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Проверка: Ошибка 25. EEPROM I2C не принимает управляющее слово "
                                       "(в течение 30мс нет ask)"});
}

} // namespace
