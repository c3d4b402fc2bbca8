// The three erases byte for byte, per family, with their boxes and outcomes; the PIC18 erase options.
#include "support/PeerFixture.h"

#include "ops/EraseOptionsDlg.h"

#include <vector>

namespace {

// Runs erases through the dialog against a scripted peer, which holds the exact bytes expected
// from the host and the replies to give back. A test sets the chip, the box answers and the option
// choices, writes the peer's script, starts it, runs the erase and finishes the peer before it
// compares boxes and outcomes. The parameterised suite follows the successful path chip by chip.
// The separate tests take the paths that end early and the PIC18 area choice, where one press can
// become several exchanges. Box texts are compared whole and in order, so an extra or missing box
// fails the test.
const char* const kConfirmPM = "При выполнении этой операции содержимое памяти программ будет стерто!";
const char* const kConfirmDM = "При выполнении этой операции содержимое памяти данных будет стерто!";
const char* const kConfirmCFG =
    "При выполнении этой операции содержимое памяти программ, ID и CFG будет стерто!";
const char* const kDonePM = "Операция стирания ПП завершена.";
const char* const kDoneDM = "Операция стирания ПД завершена.";
const char* const kDoneCFG = "Операция стирания памяти МК завершена.";
const char* const kTimeout = "Программатор не отвечает.";

// The values index the arrays of operations, confirmations and completion texts below, so a new or
// moved button needs the same change in all three.
enum Button { kErsPM, kErsDM, kErsCFG };

// Runs the erase through the session API, as the console does.
COperationResult Press(CZelkorDlg& dlg, Button button) {
    const EOperation ops[] = {EOperation::kErasePM, EOperation::kEraseDM, EOperation::kEraseCFG};
    return dlg.Run(ops[button]);
}

struct EraseCase {
    const char* pszName;
    int nChip;
    Button button;
    std::vector<BYTE> packet; // set-up packet after 0x02
    // Some chips take the command alone: a row with just 0x08 states that no code byte follows it.
    std::vector<BYTE> erase;  // 0x08 and its code
};

class EraseButton : public CPeerTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseButton, ConfirmsSetsUpAtFiveVoltsErasesAndReports) {
    const EraseCase& c = GetParam();
    CSessionSettings settings = Chip(c.nChip);
    settings.nVddIndex = 2; // the level "min"; erasing runs at +5V all the same
    dlg.ApplySettings(settings);
    // One answer is enough: the confirmation takes it, and the completion box after it offers
    // nothing but OK.
    host.m_boxAnswers = {kAnswerOk};
    // The closing 0x00 reply is needed for the erase to count as done; the same exchange without
    // it ends in a time-out.
    peer.ExpectSetup(c.packet).Expect(c.erase).Reply({0x00});
    peer.Start();
    const COperationResult result = Press(dlg, c.button);
    peer.Finish();
    const char* const confirm[] = {kConfirmPM, kConfirmDM, kConfirmCFG};
    const char* const done[] = {kDonePM, kDoneDM, kDoneCFG};
    // An ASSERT, because the next two checks index both boxes and would read outside the vector if
    // one were missing.
    ASSERT_EQ(host.BoxTexts(), (std::vector<std::string>{confirm[c.button], done[c.button]}));
    // The second button, Cancel, is the default, so a bare Enter does not erase the chip.
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOkCancel | kBoxDefButton2);
    EXPECT_EQ(host.m_boxes[1].nType, kBoxOk);
    EXPECT_TRUE(host.m_statusTexts.empty());
    EXPECT_EQ(result.nOutcome, EOutcome::kDone);
}

// The last argument turns each row's name into a test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, EraseButton,
    ::testing::Values(
        EraseCase{"PIC16F84A_PM", kPIC16F84A, kErsPM, {0x00, 0x30, 0x00, 0x00, 0x00}, {0x08, 0x89}},
        EraseCase{"PIC16F84A_DM", kPIC16F84A, kErsDM, {0x00, 0x30, 0x00, 0x00, 0x00}, {0x08, 0x8B}},
        EraseCase{"PIC16F877A_CFG", kPIC16F877A, kErsCFG, {0xC0, 0x34, 0x00, 0x00, 0x00}, {0x08, 0x1F}},
        EraseCase{"PIC16F877_CFG", kPIC16F877, kErsCFG, {0x00, 0x30, 0x00, 0x00, 0x00}, {0x08, 0x00}},
        EraseCase{"PIC12F675_CFG", kPIC12F675, kErsCFG, {0x08, 0x30, 0x00, 0x00, 0x00}, {0x08, 0x49}},
        // Family 3 with the whole-chip erase.
        EraseCase{"PIC16F74_CFG", kPIC16F74, kErsCFG, {0x00, 0x30, 0x00, 0x00, 0x00}, {0x08, 0x09}},
        EraseCase{"PIC16F74_DM", kPIC16F74, kErsDM, {0x00, 0x30, 0x00, 0x00, 0x00}, {0x08}},
        EraseCase{"PIC18F452_DM", kPIC18F452, kErsDM, {0x00, 0xB0, 0x00, 0x00, 0x00}, {0x08, 0x81}},
        EraseCase{"PIC18F452_CFG", kPIC18F452, kErsCFG, {0x00, 0xB0, 0x00, 0x00, 0x00}, {0x08, 0x80}},
        // Microwire erase-all: the mode byte is the bus parameter, 0x08 goes alone.
        EraseCase{"MKW1Kx16_DM", kMKW1Kx16, kErsDM, {0x00, 0x04, 0x09, 0xEA, 0x00}, {0x08}},
        EraseCase{"PIC18C452_CFG", kPIC18C452, kErsCFG, {0x00, 0x90, 0x00, 0x00, 0x00}, {0x08}}),
    [](const ::testing::TestParamInfo<EraseCase>& p) { return std::string(p.param.pszName); });

using Erase = CPeerTest;

TEST_F(Erase, CancelInTheConfirmationSendsNothing) {
    dlg.ApplySettings(Chip(kPIC16F84A));
    // The peer starts with an empty script: none of the three presses may send a byte.
    peer.Start();
    std::vector<EOutcome> outcomes;
    for (Button button : {kErsPM, kErsDM, kErsCFG})
        outcomes.push_back(Press(dlg, button).nOutcome); // no answer scripted: the default button, Cancel
    peer.Finish();
    EXPECT_EQ(outcomes, std::vector<EOutcome>(3, EOutcome::kCancelled));
    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{kConfirmPM, kConfirmDM, kConfirmCFG}));
}

TEST_F(Erase, PreCheckRefusalShowsOnlyItsMessage) {
    dlg.m_bPortOpen = 0;
    dlg.ApplySettings(Chip(kPIC16F84A));
    peer.Start();
    const COperationResult result = Press(dlg, kErsCFG);
    peer.Finish();
    // The confirmation is absent too: the port is checked before the user is asked to agree to
    // anything.
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Выбраный порт занят!"});
    EXPECT_EQ(result.nOutcome, EOutcome::kPortUnavailable);
    EXPECT_EQ(result.strText, "Выбраный порт занят!");
}

TEST_F(Erase, SilenceAfterTheEraseCommandShowsTheTimeOutAndNoCompletion) {
    dlg.ApplySettings(Chip(kPIC16F84A));
    host.m_boxAnswers = {kAnswerOk};
    // No reply is scripted after the command, so the set-up succeeds and the wait for the erase
    // itself runs out.
    peer.ExpectSetup({0x00, 0x30, 0x00, 0x00, 0x00}).Expect({0x08, 0x8B});
    peer.Start();
    const COperationResult result = Press(dlg, kErsDM);
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{kConfirmDM, kTimeout}));
    EXPECT_EQ(result.nOutcome, EOutcome::kNoResponse);
    EXPECT_EQ(result.strText, kTimeout);
}

TEST_F(Erase, FailedSetupEndsSilently) {
    dlg.ApplySettings(Chip(kPIC16F84A));
    host.m_boxAnswers = {kAnswerOk};
    // The script ends with the set-up, and the failure shows only in the outcome: no box follows
    // the confirmation, unlike the time-out after a silent erase command.
    peer.ExpectSetup({0x00, 0x30, 0x00, 0x00, 0x00}, 0x81, 3);
    peer.Start();
    const COperationResult result = Press(dlg, kErsPM);
    peer.Finish(); // no 0x08 after the wrong sum
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kConfirmPM});
    EXPECT_EQ(result.nOutcome, EOutcome::kFailed);
}

TEST_F(Erase, UnseatedChipAnsweredCancelStopsBeforeThePacket) {
    dlg.ApplySettings(Chip(kPIC16F84A));
    host.m_boxAnswers = {kAnswerOk}; // the confirmation; the seating question takes its default, Cancel
    // The exchange is spelled out because it breaks off halfway: the second reply, 0x01, raises
    // the seating question, and the 0x02 packet must not follow.
    peer.Expect({0x01}).Reply({0x00}).Expect({0x00}).Reply({0x01});
    peer.Start();
    const COperationResult result = Press(dlg, kErsPM);
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(),
              (std::vector<std::string>{kConfirmPM, "Возможно неверно установлена микросхема в сокету."}));
    // Declining the seating question counts as a failure, while declining the confirmation counts
    // as a cancellation.
    EXPECT_EQ(result.nOutcome, EOutcome::kFailed);
    EXPECT_EQ(result.strText, "Возможно неверно установлена микросхема в сокету.");
}

TEST_F(Erase, Pic18BootBlockAndPanel2AreTwoExchanges) {
    dlg.ApplySettings(Chip(kPIC18F452));
    host.m_boxAnswers = {kAnswerOk};
    // The hook plays the user in the options dialog: it ticks the areas, and its return value says
    // whether OK closed the dialog.
    host.m_eraseOptions = [](CEraseOptionsDlg& options) {
        options.m_bEraseBoot = 1;
        options.m_bErasePanel2 = 1;
        return true;
    };
    // Each area gets its own full set-up, so the same packet is expected twice. The codes after
    // 0x08 are 0x83 for the boot block and 0x89 for panel 2.
    const std::vector<BYTE> packet = {0x00, 0xB0, 0x00, 0x00, 0x00};
    peer.ExpectSetup(packet).Expect({0x08, 0x83}).Reply({0x00});
    peer.ExpectSetup(packet).Expect({0x08, 0x89}).Reply({0x00});
    peer.Start();
    Press(dlg, kErsPM);
    peer.Finish();
    // Two exchanges still give one confirmation and one completion box.
    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{kConfirmPM, kDonePM}));
    EXPECT_EQ(dlg.m_bEraseBoot, 1);
    EXPECT_EQ(dlg.m_bErasePanel2, 1);
}

TEST_F(Erase, Pic18EveryAreaInOrderAndAFailureLeavesTheRestUntouched) {
    dlg.ApplySettings(Chip(kPIC18F452));
    host.m_boxAnswers = {kAnswerOk};
    host.m_eraseOptions = [](CEraseOptionsDlg& options) {
        for (int i = 0; i < CEraseOptionsDlg::kFlagCount; ++i)
            options.Flag(i) = 1;
        return true;
    };
    const std::vector<BYTE> packet = {0x00, 0xB0, 0x00, 0x00, 0x00};
    // The boot block goes first with 0x83, then the panels upwards from 0x88, so panel n has the
    // code 0x87 + n: panel 3 gives 0x8A.
    for (BYTE byCode : std::initializer_list<BYTE>{0x83, 0x88, 0x89, 0x8A})
        peer.ExpectSetup(packet).Expect({0x08, byCode}).Reply({0x00});
    // Panels 5 to 8 are ticked as well, but the script ends here, so nothing may be sent for them
    // after the silence.
    peer.ExpectSetup(packet).Expect({0x08, 0x8B}); // panel 4 gets no answer
    peer.Start();
    Press(dlg, kErsPM);
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{kConfirmPM, kTimeout}));
}

TEST_F(Erase, Pic18OptionsClosedWithoutOkEraseNothingAndCancel) {
    dlg.ApplySettings(Chip(kPIC18F452));
    dlg.m_bEraseBoot = 1; // left from an earlier run
    host.m_boxAnswers = {kAnswerOk};
    host.m_eraseOptions = [](CEraseOptionsDlg& options) {
        options.m_bEraseBoot = 1; // ticked, then Esc
        options.m_bErasePanel8 = 1;
        return false;
    };
    peer.Start();
    Press(dlg, kErsPM);
    peer.Finish(); // nothing sent
    // Nothing was erased: no completion box.
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kConfirmPM});
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kCancelled);
    // Both the flag left from before and those ticked in the abandoned dialog must be clear, or a
    // later erase could act on areas nobody confirmed.
    EXPECT_EQ(dlg.m_bEraseBoot, 0);
    EXPECT_EQ(dlg.m_bErasePanel8, 0);
}

TEST_F(Erase, Pic18WithNoAreaTickedSendsNothingAndCancels) {
    dlg.ApplySettings(Chip(kPIC18F452));
    host.m_boxAnswers = {kAnswerOk};
    host.m_eraseOptions = [](CEraseOptionsDlg&) { return true; }; // OK with every box clear
    peer.Start();
    Press(dlg, kErsPM);
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kConfirmPM});
    // OK without an area ends like a closed dialog, so the completion box does not claim an erase.
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kCancelled);
}

TEST_F(Erase, OptionsDialogOpensClearEveryTime) {
    int nOpenings = 0;
    host.m_eraseOptions = [&nOpenings](CEraseOptionsDlg& options) {
        for (int i = 0; i < CEraseOptionsDlg::kFlagCount; ++i) {
            // At the second opening the first has already set every flag to 1, so a dialog that
            // took over the earlier choice would fail here.
            EXPECT_EQ(options.Flag(i), 0) << i;
            options.Flag(i) = 1;
        }
        ++nOpenings;
        return true;
    };
    dlg.AskEraseOptions();
    dlg.AskEraseOptions();
    // Without this count the checks inside the hook would pass unnoticed if the hook were not
    // called.
    EXPECT_EQ(nOpenings, 2);
    const int flags[] = {dlg.m_bEraseBoot,   dlg.m_bErasePanel1, dlg.m_bErasePanel2,
                         dlg.m_bErasePanel3, dlg.m_bErasePanel4, dlg.m_bErasePanel5,
                         dlg.m_bErasePanel6, dlg.m_bErasePanel7, dlg.m_bErasePanel8};
    for (int nFlag : flags)
        EXPECT_EQ(nFlag, 1);
}

TEST_F(Erase, ProgramMemoryButtonOfOtherFamiliesSendsNothing) {
    dlg.ApplySettings(Chip(kPIC16F74));
    host.m_boxAnswers = {kAnswerOk};
    peer.Start();
    Press(dlg, kErsPM);
    peer.Finish();
    // Here the completion box appears though no byte was sent, whereas a PIC18 with no area ticked
    // ends as cancelled.
    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{kConfirmPM, kDonePM}));
}

} // namespace
