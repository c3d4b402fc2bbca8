// PIC16 configuration words: the chunk of each mode, mismatch reports, the configuration step.
#include "support/PeerFixture.h"

#include <vector>

namespace {

// Scripts the programmer's side of the exchange and checks what ProgramCfgWords and FinishConfig
// send for PIC16 configuration words. A test picks a chip, sets the words in the dialog, queues
// the expected bytes and the replies on the peer, starts it, makes the call, and finishes the peer
// before looking at boxes and status. ProgramCfgWords does one step: mode 1 programs, mode 2
// compares at Vddmin, mode 0 compares at Vddmax. FinishConfig chains them in the order 1, 2, 0 and
// stops at the first that fails.
enum : int {
    kPIC16F818 = 85,
    kPIC16F88 = 98,
};

using Bytes = std::vector<BYTE>;

// The texts end in "0x", so a test appends bare hexadecimal digits: prefix, word sent, kReadBack,
// word read.
const char* const kReadBack = "\nСчитывается из памяти     0x";
const char* const kProgramPrefix = "Неудается запрограммировать CFG!\nПрограммируется слово   0x";
const char* const kVddminPrefix =
    "Проверка при Vddmin: CFG не совпадает с загруженой!\n\nПрограммировалось:         0x";

struct ChunkCase {
    const char* pszName;
    int nChip;
    int nMode;
    // The third byte is 0x80 for the configuration area. The fourth follows the mode: 0x00 for
    // programming, 0x01 for Vddmin, 0x03 for Vddmax.
    Bytes packet;  // set-up packet after 0x02
    Bytes params;  // override slots and values, in order
    // 0x04 programs, 0x05 compares. Count, address and words follow, low byte first, then the sum
    // of all bytes after the command, modulo 256. For two words: 0x04 + 0x0E + 0x40 + 0xF1 + 0x3F
    // + 0x7C + 0x3F = 0x23D, sent as 0x3D.
    Bytes command; // command byte and chunk
};

// GoogleTest finds this overload by argument type and prints the case's name instead of a dump of
// its bytes.
void PrintTo(const ChunkCase& c, std::ostream* pOut) {
    *pOut << c.pszName;
}

// CPeerTest already brings ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class CfgChunk : public CPeerTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(CfgChunk, CarriesEveryWordAtItsAddress) {
    const ChunkCase& c = GetParam();
    UseChip(dlg, c.nChip);
    // Both words are set for one-word chips too, so their chunks also show that the second word,
    // 0x3F7C, is left out.
    dlg.m_wCfgWord1 = 0x3FF1;
    dlg.m_wCfgWord2 = 0x3F7C;
    peer.ExpectSetup(c.packet);
    // Takes slot and value in pairs. Testing i + 1 against the size keeps the loop out of an empty
    // list, which is what the compare cases have.
    for (size_t i = 0; i + 1 < c.params.size(); i += 2)
        peer.ExpectParam(c.params[i], c.params[i + 1]);
    peer.Expect(c.command).Reply({0x85}).Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.ProgramCfgWords(c.nMode));
    peer.Finish();
    EXPECT_TRUE(host.m_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, CfgChunk,
                         ::testing::Values(
                             // One word at 0x400E; sum 0x02 + 0x0E + 0x40 + 0xF1 + 0x3F.
                             ChunkCase{"Pic16F84AProgram",
                                       kPIC16F84A,
                                       1,
                                       {0x00, 0x30, 0x80, 0x00, 0x00},
                                       {82, 0x00, 83, 0x64},
                                       {0x04, 0x02, 0x0E, 0x40, 0xF1, 0x3F, 0x80}},
                             // 12-bit: the word at 0x1FFE; compared at Vddmin without overrides.
                             ChunkCase{"Pic16C54CVddmin",
                                       kPIC16C54C,
                                       2,
                                       {0x00, 0x13, 0x80, 0x01, 0x00},
                                       {},
                                       {0x05, 0x02, 0xFE, 0x1F, 0xF1, 0x3F, 0x4F}},
                             // Two words, compared at Vddmax.
                             ChunkCase{"Pic16F88Vddmax",
                                       kPIC16F88,
                                       0,
                                       {0x00, 0x34, 0x80, 0x03, 0x00},
                                       {},
                                       {0x05, 0x04, 0x0E, 0x40, 0xF1, 0x3F, 0x7C, 0x3F, 0x3D}},
                             ChunkCase{"Pic16F88Program",
                                       kPIC16F88,
                                       1,
                                       {0x00, 0x34, 0x80, 0x00, 0x00},
                                       {81, 0x18, 82, 0x17, 83, 0x0A},
                                       {0x04, 0x04, 0x0E, 0x40, 0xF1, 0x3F, 0x7C, 0x3F, 0x3D}}),
                         [](const ::testing::TestParamInfo<ChunkCase>& p) {
                             return std::string(p.param.pszName);
                         });

using CfgWords = CPeerTest;

TEST_F(CfgWords, UnknownModeSendsNothing) {
    UseChip(dlg, kPIC16F84A);
    peer.Start();
    // Modes 0, 1 and 2 are the known ones; 3 must be refused before the set-up exchange begins.
    EXPECT_FALSE(dlg.ProgramCfgWords(3));
    peer.Finish();
}

TEST_F(CfgWords, OneWordMismatchIsToldWithOkOnlyAndStopsTheProgrammer) {
    UseChip(dlg, kPIC16F84A);
    dlg.m_wCfgWord1 = 0x3FF1;
    host.m_nProgressPos = 9;
    // 0xAA is a report like any other here: the next two bytes are the word read.
    peer.ExpectSetup({0x00, 0x30, 0x80, 0x00, 0x00}).ExpectParam(82, 0x00).ExpectParam(83, 0x64);
    // With one word there is no need to locate the mismatch, so the first reply byte is not used
    // as a distance. 0xF0, 0x3F give the read word 0x3FF0, and the answer 0x01 stops the
    // programmer.
    peer.Expect({0x04, 0x02, 0x0E, 0x40, 0xF1, 0x3F, 0x80}).Reply({0xAA, 0xF0, 0x3F}).Expect({0x01});
    peer.Start();
    EXPECT_FALSE(dlg.ProgramCfgWords(1));
    peer.Finish();
    ASSERT_EQ(host.BoxTexts(),
              std::vector<std::string>{std::string(kProgramPrefix) + "3FF1" + kReadBack + "3FF0"});
    // A failed one-word step cannot be passed over, hence a box without Cancel and a FALSE result.
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
    EXPECT_EQ(host.m_strStatus, host.m_boxes[0].strText);
    EXPECT_TRUE(dlg.m_strLastStatus.empty());
    EXPECT_EQ(host.m_nProgressPos, 0);
}

TEST_F(CfgWords, TwoWordReportsNameTheirWordsAndOkGoesOn) {
    UseChip(dlg, kPIC16F88);
    dlg.m_wCfgWord1 = 0x3F30;
    dlg.m_wCfgWord2 = 0x3F7C;
    peer.ExpectSetup({0x00, 0x34, 0x80, 0x01, 0x00});
    // The first reply byte is the distance in bytes from the differing word to the end of the
    // chunk's data: 4 means the first of two words, 2 the second. The word read follows, low byte
    // first.
    peer.Expect({0x05, 0x04, 0x0E, 0x40, 0x30, 0x3F, 0x7C, 0x3F, 0x7C}).Reply({0x04, 0x20, 0x3F});
    peer.Expect({0x00}).Reply({0x02, 0x7D, 0x3F}).Expect({0x00}).Reply({0x85}).Expect({0xFF});
    host.m_boxAnswers = {kAnswerOk, kAnswerOk};
    peer.Start();
    EXPECT_TRUE(dlg.ProgramCfgWords(2));
    peer.Finish();
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma between the two elements would split the macro's arguments.
    EXPECT_EQ(host.BoxTexts(),
              (std::vector<std::string>{std::string(kVddminPrefix) + "3F30" + kReadBack + "3F20",
                                        std::string(kVddminPrefix) + "3F7C" + kReadBack + "3F7D"}));
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOkCancel);
    EXPECT_EQ(dlg.m_nVerifyMismatch, 1); // passed over at Vddmin: the load's final text says so
}

// Only the second word differs: its report (distance 2) is named with the second word.
TEST_F(CfgWords, ReportOfTheSecondWordAloneNamesTheSecondWord) {
    UseChip(dlg, kPIC16F88);
    dlg.m_wCfgWord1 = 0x3F30;
    dlg.m_wCfgWord2 = 0x3F7C;
    peer.ExpectSetup({0x00, 0x34, 0x80, 0x03, 0x00});
    peer.Expect({0x05, 0x04, 0x0E, 0x40, 0x30, 0x3F, 0x7C, 0x3F, 0x7C}).Reply({0x02, 0x7D, 0x3F});
    peer.Expect({0x00}).Reply({0x85}).Expect({0xFF});
    host.m_boxAnswers = {kAnswerOk};
    peer.Start();
    EXPECT_TRUE(dlg.ProgramCfgWords(0));
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{"Проверка при Vddmax: CFG не совпадает с загруженой!\n\n"
                                       "Программировалось:         0x3F7C" +
                                       std::string(kReadBack) + "3F7D"});
    // A mismatch passed over is recorded by level: 2 here for Vddmax, against 1 for Vddmin in the
    // test above.
    EXPECT_EQ(dlg.m_nVerifyMismatch, 2);
}

TEST_F(CfgWords, TwoWordCancelStopsTheProgrammer) {
    UseChip(dlg, kPIC16F88);
    dlg.m_wCfgWord1 = 0x3F30;
    dlg.m_wCfgWord2 = 0x3F7C;
    peer.ExpectSetup({0x00, 0x34, 0x80, 0x03, 0x00});
    peer.Expect({0x05, 0x04, 0x0E, 0x40, 0x30, 0x3F, 0x7C, 0x3F, 0x7C}).Reply({0x04, 0x20, 0x3F});
    // Cancel sends 0x01 where OK sends 0x00; no further report is read, so one box is all the user
    // sees.
    peer.Expect({0x01});
    host.m_boxAnswers = {kAnswerCancel};
    peer.Start();
    EXPECT_FALSE(dlg.ProgramCfgWords(0));
    peer.Finish();
    EXPECT_EQ(host.BoxTexts().size(), 1u);
    // Searching backwards from position 0 can match only there, so this tests the beginning of the
    // text.
    EXPECT_EQ(host.BoxTexts()[0].rfind("Проверка при Vddmax: CFG не совпадает с загруженой!", 0), 0u);
    EXPECT_TRUE(dlg.m_strLastStatus.empty());
}

using FinishConfig = CPeerTest;

TEST_F(FinishConfig, FileWithoutConfigurationSendsNothing) {
    UseChip(dlg, kPIC16F84A);
    dlg.m_bNoCfgInHex = 1;
    peer.Start();
    // Having nothing to program counts as success; a FALSE here would make a file without
    // configuration look like a failed load.
    EXPECT_TRUE(dlg.FinishConfig());
    peer.Finish();
}

TEST_F(FinishConfig, ProgramsThenComparesAtBothLimitsWithoutTheBlockBit) {
    UseChip(dlg, kPIC16F818); // chip code 0x34; the configuration goes out with 0x30
    dlg.m_bNoCfgInHex = 0;
    dlg.m_wCfgWord1 = 0x3F30;
    const Bytes chunk = {0x02, 0x0E, 0x40, 0x30, 0x3F, 0xBF};
    peer.ExpectSetup({0x00, 0x30, 0x80, 0x00, 0x00})
        .ExpectParam(81, 0x18)
        .ExpectParam(82, 0x17)
        .ExpectParam(83, 0x0A);
    peer.Expect({0x04}).Expect(chunk).Reply({0x85}).Expect({0xFF});
    peer.ExpectSetup({0x00, 0x30, 0x80, 0x01, 0x00})
        .Expect({0x05})
        .Expect(chunk)
        .Reply({0x85})
        .Expect({0xFF});
    peer.ExpectSetup({0x00, 0x30, 0x80, 0x03, 0x00})
        .Expect({0x05})
        .Expect(chunk)
        .Reply({0x85})
        .Expect({0xFF});
    // After the three steps, each closed by its own 0xFF, FinishConfig sends one more.
    peer.Expect({0xFF});
    peer.Start();
    EXPECT_TRUE(dlg.FinishConfig());
    peer.Finish();
    // The block bit is cleared for the exchange only: 0x30 went out, but the profile must hold
    // 0x34 again for later block programming.
    EXPECT_EQ(dlg.m_chip.byChipCode, 0x34);
}

TEST_F(FinishConfig, StopsAtTheFirstFailingStep) {
    UseChip(dlg, kPIC16F818);
    dlg.m_bNoCfgInHex = 0;
    dlg.m_wCfgWord1 = 0x3F30;
    const Bytes chunk = {0x02, 0x0E, 0x40, 0x30, 0x3F, 0xBF};
    peer.ExpectSetup({0x00, 0x30, 0x80, 0x00, 0x00})
        .ExpectParam(81, 0x18)
        .ExpectParam(82, 0x17)
        .ExpectParam(83, 0x0A);
    peer.Expect({0x04}).Expect(chunk).Reply({0x85}).Expect({0xFF});
    peer.ExpectSetup({0x00, 0x30, 0x80, 0x01, 0x00})
        .Expect({0x05})
        .Expect(chunk)
        .Reply({0x02, 0x20, 0x3F})
        .Expect({0x01});
    peer.Start();
    // The Vddmin step fails on its single word, so neither the Vddmax step nor the closing 0xFF is
    // sent.
    EXPECT_FALSE(dlg.FinishConfig());
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(),
              std::vector<std::string>{std::string(kVddminPrefix) + "3F30" + kReadBack + "3F20"});
    // The chip code has to be restored on the failure path as well.
    EXPECT_EQ(dlg.m_chip.byChipCode, 0x34);
}

} // namespace
