// Programming as the console and batch run it: confirmation, refusals, the final texts.
#include "chips/Catalogue.h"
#include "support/PeerFixture.h"

#include <vector>

namespace {

// Compared whole with both the box text and the result text, so the wording here must change
// together with the program's.
const char* const kConfirm = "При выполнении этой операции содержимое памяти МК будет изменено!";

using Load = CPeerTest;

TEST_F(Load, CancelInTheConfirmationSendsNothing) {
    peer.Start();
    const COperationResult result = RunOperation(
        EOperation::kProgram, Chip(kPIC16F84A)); // no answer scripted: the default button, Cancel
    peer.Finish();
    EXPECT_EQ(result.nOutcome, EOutcome::kCancelled);
    EXPECT_EQ(result.strText, kConfirm);
    // An ASSERT, because the next line indexes the first box and needs it to exist.
    ASSERT_EQ(host.BoxTexts(), std::vector<std::string>{kConfirm});
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOkCancel | kBoxDefButton2);
    // Cancelling ends the run before the first status text is shown.
    EXPECT_TRUE(host.m_statusTexts.empty());
}

TEST_F(Load, NoChipChosenAsksNothing) {
    peer.Start();
    const COperationResult result = RunOperation(EOperation::kProgram);
    peer.Finish();
    // Equality with a one-element list also proves that the confirmation was not asked: the chip
    // is checked first.
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Укажите тип микроконтролера!"});
    EXPECT_EQ(result.nOutcome, EOutcome::kRefused);
    EXPECT_EQ(result.strText, "Укажите тип микроконтролера!");
}

TEST_F(Load, HexFileThatCannotBeOpenedStillEndsTheOperation) {
    // This answers the confirmation, the first box; the failure box comes second and has no
    // scripted answer of its own.
    host.m_boxAnswers = {kAnswerOk};
    peer.Expect({0x01}).Reply({0x00});
    peer.Start();
    const COperationResult result =
        RunOperation(EOperation::kProgram, Chip(kPIC16F84A, m_strTempDir + "/missing.hex"));
    peer.Finish();
    EXPECT_EQ(result.nOutcome, EOutcome::kFailed);
    // rfind with position 0 can match only at the start, so this is a prefix test: 0 on a match,
    // npos otherwise. Whatever follows the sentence is left open.
    EXPECT_EQ(result.strText.rfind("Приложение не может открыть HEX файл.", 0), 0u) << result.strText;
    ASSERT_EQ(host.BoxTexts().size(), 2u);
    EXPECT_EQ(host.BoxTexts()[1].rfind("Приложение не может открыть HEX файл.", 0), 0u);
    EXPECT_EQ(host.m_statusTexts.front(), "Программирование.");
    EXPECT_EQ(dlg.HexText().Data(), nullptr);
}

struct ResultCase {
    int nChip; // a chip of the family the text depends on
    // Bit 0 marks mismatches at Vddmin, bit 1 at Vddmax: 2 gives exceptions at Vddmax only, 3 at
    // both levels, 0 a clean load.
    int nMismatch;
    const char* pszText;
};

// In these rows the family changes the wording only for flags 0 and 3: with 3, PIC12C508A names
// both levels while PIC18C452 has a plain "Проверка:". With 1 or 2 the levels are named for both
// kinds. Spacing before "ОК" differs between texts and is part of the comparison.
TEST(LoadResult, TextFollowsTheMismatchFlagsAndTheFamily) {
    const ResultCase cases[] = {
        {kPIC16C61, 0,
         "HEX файл успешно загружен\n\nПроверка при Vddmin:      ОК\nПроверка при Vddmax:     ОК"},
        {kPIC16F84A, 1,
         "HEX файл загружен\n\nПроверка при Vddmin: кроме указаных в сообщениях, несовпадений нет\nПроверка "
         "при Vddmax: ОК"},
        {kPIC16C54C, 2,
         "HEX файл загружен\n\nПроверка при Vddmin:     ОК\nПроверка при Vddmax: кроме указаных в "
         "сообщениях, "
         "несовпадений нет"},
        {kPIC12C508A, 3,
         "HEX файл загружен\nПроверка при Vddmin и Vddmax: кроме указаных в сообщениях, несовпадений нет"},
        {kPIC18F452, 0, "HEX файл успешно загружен\n\nПроверка:     ОК"},
        {kSPI64Kx8, 0, "HEX файл успешно загружен\n\nПроверка:     ОК"},
        {kPIC18C452, 1,
         "HEX файл загружен\n\nПроверка при Vddmin: кроме указаных в сообщениях, несовпадений нет\nПроверка "
         "при Vddmax: ОК"},
        {kPIC18F452, 2,
         "HEX файл загружен\n\nПроверка при Vddmin:     ОК\nПроверка при Vddmax: кроме указаных в "
         "сообщениях, "
         "несовпадений нет"},
        {kPIC18C452, 3, "HEX файл загружен\nПроверка: кроме указаных в сообщениях, несовпадений нет"},
        {kI2C1Kx8, 3, "HEX файл загружен\nПроверка: кроме указаных в сообщениях, несовпадений нет"},
    };
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    for (const ResultCase& c : cases) {
        // One dialog serves all rows, so each pass sets both chip and flags.
        UseChip(dlg, c.nChip);
        dlg.m_nVerifyMismatch = c.nMismatch;
        EXPECT_EQ(dlg.LoadResultText(), c.pszText) << ChipRow(c.nChip).pszName << ", flags " << c.nMismatch;
    }
    // "ОК" in Cyrillic letters.
    dlg.m_nVerifyMismatch = 0;
    // Written as UTF-8 bytes because Latin "OK" (4F 4B) looks the same in the source. The chip is
    // still that of the last row.
    EXPECT_NE(dlg.LoadResultText().find("\xD0\x9E\xD0\x9A"), std::string::npos);
}

} // namespace
