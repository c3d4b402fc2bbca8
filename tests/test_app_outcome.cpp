// The outcome each handler leaves in the engine, by the path it ended on, against the simulator.
#include "support/SimHarness.h"
#include "support/TestChips.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A small PIC16F84A program with its configuration word; the same with a record outside the chip.
const char* const kHex = ":08000000013086000328000016\r\n:02400E00F13F80\r\n:00000001FF\r\n";
const char* const kHexOutside = ":08000000013086000328000016\r\n:02500000FFFFB0\r\n:00000001FF\r\n";

struct OutcomeCase {
    const char* pszName;
    int nChip;
    std::function<void(CSimHarness&)> prepare; // faults, answers, files
    void (CZelkorDlg::*pfnHandler)();
    EOutcome nOutcome;
};

const OutcomeCase kCases[] = {
    {"ReadDone", kPIC16F84A, [](CSimHarness&) {}, &CZelkorDlg::OnRead, EOutcome::kDone},
    {"ReadChecksumPassedOver", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.bBadReadChecksum = true; },
     &CZelkorDlg::OnRead, EOutcome::kDoneWithExceptions},
    {"ReadChecksumCancelled", kPIC16F84A,
     [](CSimHarness& h) {
         h.m_sim.m_faults.bBadReadChecksum = true;
         h.m_host.m_boxAnswers = {kAnswerCancel};
     },
     &CZelkorDlg::OnRead, EOutcome::kFailed},
    {"ReadProgrammerError", kPIC16F84A,
     [](CSimHarness& h) {
         h.m_sim.m_faults.nErrorInReadAt = 5;
         h.m_sim.m_faults.byErrorCode = 4;
     },
     &CZelkorDlg::OnRead, EOutcome::kFailed},
    {"ReadSilent", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.nSilentFromByte = 1; },
     &CZelkorDlg::OnRead, EOutcome::kNoResponse},
    {"ReadWrongSetupSum", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.bWrongSetupSum = true; },
     &CZelkorDlg::OnRead, EOutcome::kFailed},
    {"ReadSeatingCancelled", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.bNotSeated = true; },
     &CZelkorDlg::OnRead, EOutcome::kFailed},
    {"ReadNoPort", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_bPortOpen = 0; }, &CZelkorDlg::OnRead,
     EOutcome::kPortUnavailable},
    {"ReadNoChip", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_nChipIndex = 0xFFFF; }, &CZelkorDlg::OnRead,
     EOutcome::kRefused},
    {"VerifyMismatchPassedOver", kPIC16F84A, [](CSimHarness& h) { h.WriteHexFile(kHex); },
     &CZelkorDlg::OnVerify, EOutcome::kDoneWithExceptions},
    {"VerifyMismatchCancelled", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         h.m_host.m_boxAnswers = {kAnswerCancel};
     },
     &CZelkorDlg::OnVerify, EOutcome::kFailed},
    {"VerifyNoFile", kPIC16F84A,
     [](CSimHarness& h) { h.m_host.SetControlText(IDC_HEX_EDIT, "/nonexistent.hex"); }, &CZelkorDlg::OnVerify,
     EOutcome::kFailed},
    {"VerifyNoPort", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         h.m_dlg.m_bPortOpen = 0;
     },
     &CZelkorDlg::OnVerify, EOutcome::kPortUnavailable},
    {"VerifyOutsideCancelled", kPIC16F84A, [](CSimHarness& h) { h.WriteHexFile(kHexOutside); },
     &CZelkorDlg::OnVerify, EOutcome::kCancelled},
    {"BlankDone", kPIC16F84A, [](CSimHarness&) {}, &CZelkorDlg::OnBlankCheck, EOutcome::kDone},
    {"BlankNotBlank", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         h.m_host.m_boxAnswers = {kAnswerOk};
         h.m_dlg.OnLoad(); // the cells reported after this go on with their default OK
     },
     &CZelkorDlg::OnBlankCheck, EOutcome::kFailed},
    {"BlankNoChip", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_nChipIndex = 0xFFFF; },
     &CZelkorDlg::OnBlankCheck, EOutcome::kRefused},
    {"BlankSilent", kPIC16F84A, [](CSimHarness& h) { h.m_sim.m_faults.nSilentFromByte = 9; },
     &CZelkorDlg::OnBlankCheck, EOutcome::kNoResponse},
    {"LoadDone", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     &CZelkorDlg::OnLoad, EOutcome::kDone},
    {"LoadConfirmationCancelled", kPIC16F84A, [](CSimHarness& h) { h.WriteHexFile(kHex); },
     &CZelkorDlg::OnLoad, EOutcome::kCancelled},
    {"LoadOutsideCancelled", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHexOutside);
         h.m_host.m_boxAnswers = {kAnswerOk, kAnswerCancel};
     },
     &CZelkorDlg::OnLoad, EOutcome::kCancelled},
    {"LoadOutsidePassedOver", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHexOutside);
         h.m_host.m_boxAnswers = {kAnswerOk, kAnswerOk};
     },
     &CZelkorDlg::OnLoad, EOutcome::kDoneWithExceptions},
    {"LoadStuckCellPassedOver", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         h.m_sim.m_faults.stuckCells = {0x0002};
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     &CZelkorDlg::OnLoad, EOutcome::kDoneWithExceptions},
    {"LoadProgrammerError", kPIC16F84A,
     [](CSimHarness& h) {
         h.WriteHexFile(kHex);
         h.m_sim.m_faults.nErrorOnChunk = 1;
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     &CZelkorDlg::OnLoad, EOutcome::kFailed},
    {"ErasePmDone", kPIC16F84A, [](CSimHarness& h) { h.m_host.m_boxAnswers = {kAnswerOk}; },
     &CZelkorDlg::OnErsPM, EOutcome::kDone},
    {"ErasePmPic18NoArea", kPIC18F452, [](CSimHarness& h) { h.m_host.m_boxAnswers = {kAnswerOk}; },
     &CZelkorDlg::OnErsPM, EOutcome::kCancelled},
    {"ErasePmOtherFamily", kPIC16F74, [](CSimHarness& h) { h.m_host.m_boxAnswers = {kAnswerOk}; },
     &CZelkorDlg::OnErsPM, EOutcome::kRefused},
    {"EraseDmNoPort", kPIC16F84A, [](CSimHarness& h) { h.m_dlg.m_bPortOpen = 0; }, &CZelkorDlg::OnErsDM,
     EOutcome::kPortUnavailable},
    {"EraseDmCancelled", kPIC16F84A, [](CSimHarness&) {}, &CZelkorDlg::OnErsDM, EOutcome::kCancelled},
    {"EraseCfgSilent", kPIC16F84A,
     [](CSimHarness& h) {
         h.m_sim.m_faults.nSilentFromByte = 9;
         h.m_host.m_boxAnswers = {kAnswerOk};
     },
     &CZelkorDlg::OnErsCFG, EOutcome::kNoResponse},
};

class HandlerOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(HandlerOutcome, IsRecordedWhereThePathEnds) {
    const OutcomeCase& c = GetParam();
    CSimHarness h(c.nChip);
    h.m_dlg.m_nReplyTimeoutMs = 200;
    c.prepare(h);
    (h.m_dlg.*c.pfnHandler)();
    h.Stop();
    EXPECT_EQ(static_cast<int>(h.m_dlg.m_nOutcome), static_cast<int>(c.nOutcome));
}

INSTANTIATE_TEST_SUITE_P(Paths, HandlerOutcome, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& p) {
                             return std::string(p.param.pszName);
                         });

TEST(PortOutcome, SelectionRecordsWhetherThePortOpened) {
    CSimHarness h(kPIC16F84A, CSimHarness::kPtyPort);
    ASSERT_TRUE(h.IsServing());
    EXPECT_EQ(static_cast<int>(h.m_dlg.m_nOutcome), static_cast<int>(EOutcome::kDone));
    h.m_dlg.m_mapPortDevices["COM2"] = "/nonexistent/zelkor";
    h.m_dlg.OnCom2();
    EXPECT_EQ(static_cast<int>(h.m_dlg.m_nOutcome), static_cast<int>(EOutcome::kPortUnavailable));
}

} // namespace
