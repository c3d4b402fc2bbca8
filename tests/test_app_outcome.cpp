// The outcome each operation gives back through the session API, by the path it ended on, against
// the simulator.
#include "support/SimHarness.h"
#include "support/TestChips.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A small PIC16F84A program with its configuration word; the same with a record outside the chip.
const char* const kHex = ":08000000013086000328000016\r\n:02400E00F13F80\r\n:00000001FF\r\n";
// The second record starts at byte address 0x5000, which is word 0x2800, past both the chip's 1K
// program words and its configuration word at 0x2007. Its checksum is right (02 + 50 + FF + FF =
// 0x250, and B0 brings the low byte to zero), so the address alone is what the operation objects
// to.
const char* const kHexOutside = ":08000000013086000328000016\r\n:02500000FFFFB0\r\n:00000001FF\r\n";

struct OutcomeCase {
    // Used as the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* pszName;
    int nChip;
    std::function<void(CSimHarness&)> prepare; // faults, answers, files
    EOperation op;
    EOutcome nOutcome;
};

// Box answers are used up in order, and a box with none left takes its own default. That default
// differs: a bad read checksum is passed over (ReadChecksumPassedOver), while the confirmation
// before programming is cancelled (LoadConfirmationCancelled). A row without answers therefore
// still picks a path.
const OutcomeCase kCases[] = {
    {"ReadDone", kPIC16F84A, [](CSimHarness&) {}, EOperation::kRead, EOutcome::kDone},
    {"ReadChecksumPassedOver", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.bBadReadChecksum = true; },
     EOperation::kRead, EOutcome::kDoneWithExceptions},
    {"ReadChecksumCancelled", kPIC16F84A,
     [](CSimHarness& h) {
         h.m_sim.m_faults.bBadReadChecksum = true;
         // Cancelling at an error already found counts as kFailed; kCancelled is for turning an
         // operation down, as at the confirmation before programming.
         h.m_host.m_boxAnswers = {kAnswerCancel};
     },
     EOperation::kRead, EOutcome::kFailed},
    {"ReadProgrammerError", kPIC16F84A,
     [](CSimHarness& h) {
         // An error code is still an answer, so the read ends as kFailed; only silence gives
         // kNoResponse.
         h.m_sim.m_faults.nErrorInReadAt = 5;
         h.m_sim.m_faults.byErrorCode = 4;
     },
     EOperation::kRead, EOutcome::kFailed},
    {"ReadSilent", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.nSilentFromByte = 1; },
     EOperation::kRead, EOutcome::kNoResponse},
    {"ReadWrongSetupSum", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.bWrongSetupSum = true; },
     EOperation::kRead, EOutcome::kFailed},
    {"ReadSeatingCancelled", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.bNotSeated = true; },
     EOperation::kRead, EOutcome::kFailed},
    {"ReadNoPort", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_bPortOpen = 0; }, EOperation::kRead,
     EOutcome::kPortUnavailable},
    {"ReadNoChip", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_nChipIndex = 0xFFFF; }, EOperation::kRead,
     EOutcome::kRefused},
    {"VerifyMismatchPassedOver", kPIC16F84A, [](CSimHarness& h) { h.WriteHexFile(kHex); },
     EOperation::kVerify, EOutcome::kDoneWithExceptions},
    {"VerifyMismatchCancelled", kPIC16F84A,
     [](CSimHarness& h) {
         // The simulated chip starts blank, as BlankDone shows, so the program in kHex cannot
         // match it and the mismatch box comes up.
         h.WriteHexFile(kHex);
         h.m_host.m_boxAnswers = {kAnswerCancel};
     },
     EOperation::kVerify, EOutcome::kFailed},
    {"VerifyNoFile", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.SetHexPath("/nonexistent.hex"); },
     EOperation::kVerify, EOutcome::kFailed},
    {"VerifyNoPort", kPIC16F84A,
     [](CSimHarness& h) {
         // A good file is supplied so that the closed port is the only obstacle; a missing file
         // would give kFailed, as in VerifyNoFile.
         h.WriteHexFile(kHex);
         h.m_dlg.m_bPortOpen = 0;
     },
     EOperation::kVerify, EOutcome::kPortUnavailable},
    {"VerifyOutsideCancelled", kPIC16F84A, [](CSimHarness& h) { h.WriteHexFile(kHexOutside); },
     EOperation::kVerify, EOutcome::kCancelled},
    {"BlankDone", kPIC16F84A, [](CSimHarness&) {}, EOperation::kBlank, EOutcome::kDone},
    {"BlankNotBlank", kPIC16F84A,
     [](CSimHarness& h) {
         // The chip gets its contents from a full programming run on the same harness. The blank
         // check that follows replaces the outcome this run leaves in the dialog.
         h.WriteHexFile(kHex);
         h.m_host.m_boxAnswers = {kAnswerOk};
         h.Run(EOperation::kProgram); // the cells reported after this go on with their default OK
     },
     EOperation::kBlank, EOutcome::kFailed},
    {"BlankNoChip", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_nChipIndex = 0xFFFF; }, EOperation::kBlank,
     EOutcome::kRefused},
    {"BlankSilent", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.nSilentFromByte = 9; },
     EOperation::kBlank, EOutcome::kNoResponse},
    {"LoadDone", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         // Confirms the programming; without this answer the same file ends as kCancelled.
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     EOperation::kProgram, EOutcome::kDone},
    {"LoadConfirmationCancelled", kPIC16F84A, [](CSimHarness& h) { h.WriteHexFile(kHex); },
     EOperation::kProgram, EOutcome::kCancelled},
    {"LoadOutsideCancelled", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHexOutside);
         // The first answer accepts the programming, the second meets the box about the record
         // outside the chip.
         h.m_host.m_boxAnswers = {kAnswerOk, kAnswerCancel};
     },
     EOperation::kProgram, EOutcome::kCancelled},
    {"LoadOutsidePassedOver", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHexOutside);
         // The same two boxes as in LoadOutsideCancelled; going on past the second one finishes
         // the load, but not as a plain kDone.
         h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
     },
     EOperation::kProgram, EOutcome::kDoneWithExceptions},
    {"LoadStuckCellPassedOver", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         // The address lies within the first record of kHex, so the load does write to this cell.
         // The one answer below goes to the confirmation, which leaves the box about the cell to
         // its default.
         h.m_sim.m_faults.stuckCells = {0x0002};
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     EOperation::kProgram, EOutcome::kDoneWithExceptions},
    {"LoadProgrammerError", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         h.m_sim.m_faults.nErrorOnChunk = 1;
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     EOperation::kProgram, EOutcome::kFailed},
    {"ErasePmDone", kPIC16F84A, [](CSimHarness& h) { h.m_host.m_boxAnswers = {kAnswerOk}; },
     EOperation::kErasePM, EOutcome::kDone},
    {"ErasePmPic18NoArea", kPIC18F452, [](CSimHarness& h) { h.m_host.m_boxAnswers = {kAnswerOk}; },
     EOperation::kErasePM, EOutcome::kCancelled},
    {"ErasePmOtherFamily", kPIC16F74, [](CSimHarness& h) { h.m_host.m_boxAnswers = {kAnswerOk}; },
     EOperation::kErasePM, EOutcome::kRefused},
    {"EraseDmNoPort", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_bPortOpen = 0; }, EOperation::kEraseDM,
     EOutcome::kPortUnavailable},
    {"EraseDmCancelled", kPIC16F84A, [](CSimHarness&) {}, EOperation::kEraseDM, EOutcome::kCancelled},
    {"EraseCfgSilent", kPIC16F84A,
     [](CSimHarness& h) {
         h.m_sim.m_faults.nSilentFromByte = 9;
         // Erasing asks first. Without the OK the run would stop as kCancelled, as
         // EraseDmCancelled does, and never come to the silence.
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     EOperation::kEraseCFG, EOutcome::kNoResponse},
};

class HandlerOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// Each case gets a harness of its own, so faults, leftover answers and cell contents do not carry
// over to the next.
TEST_P(HandlerOutcome, IsRecordedWhereThePathEnds) {
    const OutcomeCase& c = GetParam();
    CSimHarness h(c.nChip);
    // The silent cases sit out the reply timeout, so a short one keeps the suite quick.
    h.m_dlg.m_nReplyTimeoutMs = 200;
    // Runs on the finished harness, because the cases overwrite state that belongs to a ready
    // dialog, such as m_bPortOpen and m_nChipIndex.
    c.prepare(h);
    const COperationResult result = h.Run(c.op);
    h.Stop();
    // The outcome is checked twice, as returned by the run and as left in the dialog, and the two
    // must agree. The casts make a failed comparison print plain numbers.
    EXPECT_EQ(static_cast<int>(result.nOutcome), static_cast<int>(c.nOutcome));
    EXPECT_EQ(static_cast<int>(h.m_dlg.m_nOutcome), static_cast<int>(c.nOutcome));
    // A failure names its cause (a cancel or a refusal may have said nothing).
    if (c.nOutcome == EOutcome::kFailed || c.nOutcome == EOutcome::kNoResponse ||
        c.nOutcome == EOutcome::kPortUnavailable) {
        EXPECT_FALSE(result.strText.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, HandlerOutcome, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& p) {
                             return std::string(p.param.pszName);
                         });

TEST(PortOutcome, SelectionRecordsWhetherThePortOpened) {
    CSimHarness h(kPIC16F84A, CSimHarness::kPtyPort);
    ASSERT_TRUE(h.IsServing());
    // No operation has run yet: this is the outcome left by setting up the harness on its
    // pseudo-terminal.
    EXPECT_EQ(static_cast<int>(h.m_dlg.m_nOutcome), static_cast<int>(EOutcome::kDone));
    // The map is looked up before the settings file and the system default, so OnCom2 tries this
    // path and never a real port of the machine.
    h.m_dlg.m_mapPortDevices["COM2"] = "/nonexistent/zelkor";
    h.m_dlg.OnCom2();
    EXPECT_EQ(static_cast<int>(h.m_dlg.m_nOutcome), static_cast<int>(EOutcome::kPortUnavailable));
}

} // namespace
