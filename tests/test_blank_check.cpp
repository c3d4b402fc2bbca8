// The blank check byte for byte: scan commands, reported cells with OK and Cancel, the ID and
// configuration reads, the PIC18 factory values, checksums, the estimate for large chips.
#include "chips/Catalogue.h"
#include "support/ReadOpsFixture.h"

#include <algorithm>

namespace {

// Plays the programmer's side of a blank check from a script and compares what the dialog sends,
// shows and returns. Each test picks a chip, queues the expected commands with their replies, and
// only then starts the peer, so the whole script must stand before Run(). Tests that call Run()
// see the finished operation with its closing step and m_result; those that call dlg.BlankCheck()
// themselves see the bare EBlankResult, and the closing step stays with the caller.
class BlankCheck : public CReadOpsTest {
protected:
    // ID words and configuration word of a 14-bit or 12-bit PIC, then their checksum.
    static std::vector<BYTE> IdsAndCfg(WORD wId, WORD wCfg) {
        // Words go low byte first: an ID of 0x3FFF becomes FF 3F four times, and a configuration
        // word of 0x0FF9 follows as F9 0F. The fifth pass of the loop takes wCfg, which keeps the
        // configuration behind the four ID words.
        std::vector<BYTE> bytes;
        for (int i = 0; i < 5; ++i) {
            const WORD w = i < 4 ? wId : wCfg;
            bytes.push_back(static_cast<BYTE>(w & 0xFF));
            bytes.push_back(static_cast<BYTE>(w >> 8));
        }
        return WithSum(bytes);
    }

    // Runs the blank check as the console does; its outcome and cause in m_result.
    void Run() {
        // The script is fixed from here on: expectations are queued before Start(), and Finish()
        // comes after the operation has returned, so m_result is filled by then.
        peer.Start();
        m_result = dlg.Run(EOperation::kBlank);
        peer.Finish();
    }
    COperationResult m_result;
};

// Compared character for character with the status text, including the two spaces before the last
// word and the line break that the next line of the result relies on.
const char kDone[] = "Проверка чистоты памяти  окончена\n";
const char kExcept[] = " (кроме указаных ячеек)";

TEST_F(BlankCheck, BlankFlashPicWithDataMemory) {
    Choose(kPIC16F84A);
    std::vector<BYTE> reply = {0xFF, 0xFF};
    const std::vector<BYTE> tail = IdsAndCfg(0x3FFF, 0x3FFF);
    reply.insert(reply.end(), tail.begin(), tail.end());
    // The scan command is 3 followed by the span in bytes, low byte first: 1024 words give 2048 =
    // 0x0800, sent as 00 08. The answer FF FF means nothing more to report, and the ID and
    // configuration words with their sum follow it in the same reply without another command.
    peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x08}).Reply(reply);
    // Data memory is a scan of its own with a new set-up: 64 cells, again counted twice, give 128
    // = 0x80. No ID words follow its FF FF.
    peer.ExpectSetup(Packet(0x50)).Expect({3, 0x80, 0x00}).Reply({0xFF, 0xFF});
    ExpectEnd();
    Run();

    EXPECT_TRUE(host.m_boxes.empty());
    // No estimate for a chip below 8192 words: the first text, then the result.
    ASSERT_EQ(host.m_statusTexts.size(), 2u);
    EXPECT_EQ(host.m_statusTexts.front(), "Проверка чистой памяти.");
    EXPECT_EQ(host.m_strStatus,
              std::string(kDone) +
                  "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые\n\nCFG=0x3FFF");
    EXPECT_EQ(m_result.nOutcome, EOutcome::kDone);
    EXPECT_EQ(m_result.strText, host.m_strStatus);
    // The configuration word read along with the IDs is also kept in the dialog, split into its
    // bytes: 0x3FFF gives 0xFF and 0x3F.
    EXPECT_EQ(dlg.m_byCfgLow, 0xFF);
    EXPECT_EQ(dlg.m_byCfgHigh, 0x3F);
    EXPECT_EQ(dlg.m_nReplyTimeoutMs, 3000u);
    EXPECT_EQ(host.m_comboSel[IDC_VDD_COMBO], 1);
}

TEST_F(BlankCheck, TwelveBitPicIdWordsOf0FFFAreBlank) {
    Choose(kPIC16C54C);
    CSessionSettings level;
    level.nVddIndex = 2; // the first set-up takes the level chosen
    dlg.ApplySettings(level);
    std::vector<BYTE> reply = {0xFF, 0xFF};
    const std::vector<BYTE> tail = IdsAndCfg(0x0FFF, 0x0FF9);
    reply.insert(reply.end(), tail.begin(), tail.end());
    std::vector<BYTE> packet = Packet(0x40);
    packet[3] = 1; // supply code of "min"
    // 512 words give a span of 1024 = 0x0400. With no data memory on this chip there is one scan
    // only, and the result has no line for it.
    peer.ExpectSetup(packet).ExpectParam(80, 0).Expect({3, 0x00, 0x04}).Reply(reply);
    ExpectEnd();
    Run();

    EXPECT_EQ(host.m_strStatus, std::string(kDone) + "Память программ чистая\nЯчейки ID чистые\n\nCFG=0xFF9");
    // Level 2 was chosen for the first set-up, yet the check ends with index 1 both in the combo
    // box and in the dialog.
    EXPECT_EQ(host.m_comboSel[IDC_VDD_COMBO], 1);
    EXPECT_EQ(dlg.m_nVddIndex, 1);
}

// Guards the comparison of whole ID words. 0x00FF has the blank low byte but not the blank value
// 0x0FFF, so a check of low bytes alone would call these cells clean. Values are printed without
// leading zeros, hence 0xFF.
TEST_F(BlankCheck, TwelveBitPicIdWithOtherHighByteIsListed) {
    Choose(kPIC16C54C);
    std::vector<BYTE> reply = {0xFF, 0xFF};
    const std::vector<BYTE> tail = IdsAndCfg(0x00FF, 0x0FFF); // low bytes blank, high bytes not
    reply.insert(reply.end(), tail.begin(), tail.end());
    peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x04}).Reply(reply);
    ExpectEnd();
    Run();

    EXPECT_EQ(host.m_strStatus,
              std::string(kDone) +
                  "Память программ чистая\nID0=0xFF\nID1=0xFF\nID2=0xFF\nID3=0xFF\n\nCFG=0xFFF");
}

TEST_F(BlankCheck, ReportedCellsWithOkAreListedInTheResult) {
    Choose(kPIC16F84A);
    // Program memory: the word at 0x10 holds 0x1234 (N = 2048 - 2 - 2 * 0x10).
    peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x08}).Reply({0xDE, 0x07, 0x34, 0x12});
    // The ID and configuration bytes come only after the FF FF that ends the scan, so they belong
    // to the reply to the 0 that continues it, not to the report of the cell.
    std::vector<BYTE> reply = {0xFF, 0xFF};
    // Only ID1 differs from 0x3FFF, as 0x0012. One such word is enough for all four to be listed
    // in the result in place of the line that calls them clean.
    std::vector<BYTE> tail = {0xFF, 0x3F, 0x12, 0x00, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F};
    tail = WithSum(tail);
    reply.insert(reply.end(), tail.begin(), tail.end());
    // OK in the box answers the report with 0, and the scan goes on from there; Cancel answers
    // with 1.
    peer.Expect({0}).Reply(reply);
    // Data memory: byte 5 holds 0xAB; only the low byte counts, the address is the HEX word address.
    peer.ExpectSetup(Packet(0x50)).Expect({3, 0x80, 0x00}).Reply({0x74, 0x00, 0xAB, 0x12});
    peer.Expect({0}).Reply({0xFF, 0xFF});
    ExpectEnd();
    Run();

    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"В памяти программ по адресу 0x10 содержится слово 0x1234",
                                        "В памяти данных по адресу 0x2105 содержится слово 0xAB"}));
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOkCancel);
    EXPECT_EQ(host.m_strStatus, std::string(kDone) + "Память программ чистая" + kExcept +
                                    "\nПамять данных чистая" + kExcept +
                                    "\nID0=0x3FFF\nID1=0x12\nID2=0x3FFF\nID3=0x3FFF\n\nCFG=0x3FFF");
}

TEST_F(BlankCheck, CancelInAReportStopsWithoutAResult) {
    Choose(kI2C1Kx8);
    host.m_boxAnswers = {kAnswerCancel};
    // Byte-organised: only the low byte of the content counts. N = 2048 - 2 - 2 * 0x3FF.
    peer.ExpectSetup(Packet(0x73)).ExpectParam(80, 0).Expect({3, 0x00, 0x08}).Reply({0x00, 0x00, 0x5A, 0xA5});
    peer.Expect({1, 0x01}).Reply({0x00}); // stop, then the closing step
    peer.Start();
    EXPECT_EQ(dlg.BlankCheck(), CZelkorDlg::EBlankResult::kStopped);
    // BlankCheck() sends the stop but not the closing step, so the test has to call EndOperation()
    // for the peer to receive its last expected byte.
    dlg.EndOperation();
    peer.Finish();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"По адресу 0x3FF содержится слово 0x5A"});
    EXPECT_EQ(dlg.m_strLastStatus, "");
    EXPECT_EQ(dlg.m_nVddIndex, 1);
    EXPECT_EQ(host.m_comboSel[IDC_VDD_COMBO], 1);
}

// The count slot's answer lost: no scan command goes into the value the programmer still waits
// for; it gets 1 instead, and the closing step its answer.
TEST_F(BlankCheck, UnansweredCountSlotSendsNoScanCommand) {
    Choose(kPIC16F84A);
    // Expect() without a Reply() leaves the slot number 80 unanswered, so the dialog runs into its
    // time-out before it could send the slot's value.
    peer.ExpectSetup(Packet(0x40)).Expect({0x0A, 80});
    peer.Expect({1, 0x01}).Reply({0x00});
    Run();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Программатор не отвечает."});
    EXPECT_EQ(host.m_strStatus, "");
    EXPECT_EQ(dlg.m_nReplyTimeoutMs, 3000u);
}

TEST_F(BlankCheck, CancelInAnSpiReportStopsWithoutAResult) {
    Choose(146); // SPI 256x8
    host.m_boxAnswers = {kAnswerCancel};
    // N = 512 - 2 - 2 * 0x20 = 446 = 0x01BE, sent as BE 01.
    peer.ExpectSetup(Packet(0x75)).ExpectParam(80, 0).Expect({3, 0x00, 0x02}).Reply({0xBE, 0x01, 0x5A, 0x00});
    peer.Expect({1, 0x01}).Reply({0x00}); // stop, then the closing step
    Run();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"По адресу 0x20 содержится байт 0x5A"});
    EXPECT_EQ(host.m_strStatus, "");
    EXPECT_EQ(dlg.m_nOutcome, EOutcome::kFailed);
    EXPECT_EQ(m_result.nOutcome, EOutcome::kFailed);
    // No status text was composed, so the result carries the text of the last box instead. A
    // caller without a window still learns which cell stopped the check.
    EXPECT_EQ(m_result.strText, "По адресу 0x20 содержится байт 0x5A");
    EXPECT_EQ(host.m_comboSel[IDC_VDD_COMBO], 1);
}

TEST_F(BlankCheck, SerialEepromsWithoutIdOrConfiguration) {
    for (int nChip : {134, 157}) { // I2C 256x8, MKW 64x16
        SCOPED_TRACE(nChip);
        // Each chip gets its own host, dialog and peer, so status texts and settings of the first
        // cannot satisfy the checks of the second. The short time-out and the open port are set by
        // hand because the fixture's own dialog is not used here.
        CScriptedHost localHost;
        CZelkorDlg local(&localHost);
        local.m_nReplyTimeoutMs = 200;
        local.m_bPortOpen = 1;
        CSessionSettings settings;
        settings.nChip = nChip;
        settings.nVddIndex = 1;
        local.ApplySettings(settings);
        CScriptedPeer localPeer(local.m_link);
        const CChipRow& row = ChipRow(nChip);
        // The span is twice the cell count even for byte-wide memories: 256 cells give 512 =
        // 0x0200, low byte 0x00 and high byte 0x02.
        const BYTE bySpanLow = static_cast<BYTE>((2 * row.nProgSize) & 0xFF);
        const BYTE bySpanHigh = static_cast<BYTE>((2 * row.nProgSize) >> 8);
        localPeer
            .ExpectSetup(
                {row.byChipSub, row.byChipCode, static_cast<BYTE>(row.byBusParam | 0x40), row.byBusCode, 0})
            .ExpectParam(80, 0)
            .Expect({3, bySpanLow, bySpanHigh})
            .Reply({0xFF, 0xFF})
            .Expect({0x01})
            .Reply({0x00});
        localPeer.Start();
        const COperationResult result = local.Run(EOperation::kBlank);
        localPeer.Finish();
        EXPECT_EQ(localHost.m_strStatus, std::string(kDone) + "Память чистая");
        EXPECT_EQ(result.nOutcome, EOutcome::kDone);
    }
}

TEST_F(BlankCheck, SpiEepromReportsBytesAndTheStatusRegister) {
    Choose(146); // SPI 256x8: N = 512 - 2 - 2 * 0x20
    peer.ExpectSetup(Packet(0x75)).ExpectParam(80, 0).Expect({3, 0x00, 0x02}).Reply({0xBE, 0x01, 0x5A, 0x00});
    // On SPI chips the status register comes ahead of the final FF FF, so three bytes answer the
    // 0. It goes into the result as STATUS=0x8C, and this result has no opening line of its own.
    peer.Expect({0}).Reply({0x8C, 0xFF, 0xFF});
    ExpectEnd();
    Run();

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"По адресу 0x20 содержится байт 0x5A"});
    EXPECT_EQ(host.m_strStatus, std::string("Память чистая") + kExcept + ", регистр STATUS=0x8C");
    EXPECT_EQ(host.m_comboSel[IDC_VDD_COMBO], 1);
}

// PIC18F1220 (variant 4): program memory, ID words, configuration bytes, data memory.
class Pic18BlankCheck : public BlankCheck {
protected:
    // Queues the whole conversation but does not start it; cfg is passed without its checksum,
    // which is added here. The scan order is program memory, ID, configuration, data memory,
    // although the result names data memory second. A change of order in the program shows up
    // here, not in the texts.
    void Script(std::vector<BYTE> cfg) {
        Choose(114);
        peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x10}).Reply({0xFF, 0xFF});
        peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x20).Expect({3, 8, 0});
        peer.Reply(WithSum(std::vector<BYTE>(8, 0xFF)));
        // Parameter 25 selects what the following read returns: 0x20 for the eight ID bytes, 0x30
        // for the fourteen configuration bytes.
        peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x30).Expect({3, 14, 0}).Reply(WithSum(cfg));
        peer.ExpectSetup(Packet(0x50)).Expect({3, 0x00, 0x02}).Reply({0xFF, 0xFF});
        ExpectEnd();
    }
    // The index is the offset from address 300000, so kFactory[13] = 0x40 belongs to 30000D.
    const std::vector<BYTE> kFactory = {0x00, 0xCF, 0x0F, 0x0F, 0x00, 0x80, 0x85,
                                        0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
};

TEST_F(Pic18BlankCheck, FactoryConfigurationIsBlank) {
    Script(kFactory);
    Run();
    EXPECT_EQ(host.m_strStatus, std::string(kDone) +
                                    "Память программ чистая\nПамять данных чистая\nЯчейки ID "
                                    "чистые\nБайты конфигурации чистые");
}

TEST_F(Pic18BlankCheck, OneDifferingByteIsNamed) {
    std::vector<BYTE> cfg = kFactory;
    // The factory value here is 0xCF. The changed byte prints as a bare F, without a leading zero,
    // after two spaces.
    cfg[1] = 0x0F;
    Script(cfg);
    Run();
    EXPECT_EQ(host.m_strStatus, std::string(kDone) +
                                    "Память программ чистая\nПамять данных чистая\nЯчейки ID чистые"
                                    "\nБайт конфигурации по адр 300001:  F"
                                    "\nостальные байты конфигурации имеют заводские значения");
}

TEST_F(Pic18BlankCheck, EveryByteDifferingHasNoNoteOnTheOthers) {
    std::vector<BYTE> cfg;
    for (BYTE by : kFactory)
        cfg.push_back(static_cast<BYTE>(by ^ 0x10));
    Script(cfg);
    Run();
    const std::string& strStatus = host.m_strStatus;
    EXPECT_NE(strStatus.find("\nБайт конфигурации по адр 30000D:  50"), std::string::npos);
    EXPECT_EQ(strStatus.find("остальные"), std::string::npos);
}

TEST_F(Pic18BlankCheck, ConfigurationChecksumMismatchEndsWithBoxAndResult3) {
    Choose(114);
    peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x10}).Reply({0xFF, 0xFF});
    peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x20).Expect({3, 8, 0});
    peer.Reply(WithSum(std::vector<BYTE>(8, 0xFF)));
    std::vector<BYTE> cfg = WithSum(kFactory);
    // Spoils only the checksum, so the configuration itself still holds factory values. Data
    // memory is not scripted, because the check has to stop at the mismatch.
    cfg.back() ^= 1;
    peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x30).Expect({3, 14, 0}).Reply(cfg);
    peer.Start();
    EXPECT_EQ(dlg.BlankCheck(), CZelkorDlg::EBlankResult::kChecksum);
    peer.Finish();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Контрольная сумма не совпала!"});
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
}

TEST(BlankFactoryTable, EveryVariantHasItsRow) {
    // The rows of the chips that share values, and the row lengths of PIC18C and PIC18F.
    CScriptedHost host;
    CZelkorDlg dlg(&host);
    auto Values = [&] {
        std::vector<int> row;
        for (int i = 0; i < 16; ++i) {
            int bKnown;
            // FactoryCfgByte() reports through bKnown whether the position has a factory value.
            // Unknown positions are left out, so the length of a row is the number of known bytes,
            // not 16.
            const BYTE by = dlg.FactoryCfgByte(i, bKnown);
            if (bKnown)
                row.push_back(by);
        }
        return row;
    };
    auto Row = [&](const char* pszChip) {
        const int nIndex = FindChipByName(pszChip);
        EXPECT_GE(nIndex, 0) << pszChip;
        UseChip(dlg, nIndex);
        return Values();
    };
    EXPECT_EQ(Row("PIC18C242"), (std::vector<int>{0xFF, 0xE7, 0x0F, 0x0F, 0x00, 0x01, 0x03, 0x00}));
    EXPECT_EQ(Row("PIC18C658").size(), 8u);
    // Chips that share a row are compared with each other, so a changed value has to be changed
    // for both, while a wrong variant number in the catalogue shows as a difference.
    EXPECT_EQ(Row("PIC18F242"), Row("PIC18F6720"));
    for (const char* pszChip : {"PIC18F2220", "PIC18F2320", "PIC18F4220", "PIC18F4320"})
        EXPECT_EQ(Row(pszChip), Row("PIC18F1320")) << pszChip;
    for (const char* pszChip : {"PIC18F2439", "PIC18F2539", "PIC18F4439", "PIC18F4539"})
        EXPECT_EQ(Row(pszChip), Row("PIC18F6620")) << pszChip;
    EXPECT_EQ(Row("PIC18F8585"), (std::vector<int>{0x00, 0x2F, 0x0F, 0x1F, 0x83, 0x80, 0x85, 0x00, 0x0F, 0xC0,
                                                   0x0F, 0xE0, 0x0F, 0x40}));
    // A variant past the table, which no catalogue row has: set by hand, it knows no values.
    dlg.m_chip.nPic18Variant = 22;
    EXPECT_TRUE(Values().empty());
}

TEST_F(BlankCheck, LargeChipShowsTheEstimateAndWaitsLonger) {
    Choose(kSPI128Kx8);
    // The span of 2 * 131072 = 0x40000 does not fit in the two bytes of the scan command.
    // Parameter 80 carries the part above 16 bits, here 4, and the command itself holds 00 00.
    // Chips with smaller spans send 0 in that slot.
    peer.ExpectSetup(Packet(0x55)).ExpectParam(80, 4).Expect({3, 0x00, 0x00}).Reply({0x00, 0xFF, 0xFF});
    peer.Start();
    EXPECT_EQ(dlg.BlankCheck(), CZelkorDlg::EBlankResult::kComposed);
    peer.Finish();
    EXPECT_EQ(host.m_statusTexts.back(), "Проверка запущена и займет 80 секунд");
    // 131072 / 8192 * 5 = 80 seconds, and half as much again makes 120. The long time-out is still
    // in force because BlankCheck() was called directly, without the rest of the operation.
    EXPECT_EQ(dlg.m_nReplyTimeoutMs, 120000u);
    EXPECT_EQ(dlg.m_strLastStatus, "Память чистая, регистр STATUS=0x0");
}

// Every chip of the catalogue: a scan that announces a time is waited for that long and half as
// much again, never less than 60 s; a scan that announces nothing keeps the ordinary 3 s.
TEST(BlankScanWait, TimeOutOutlastsTheAnnouncedTime) {
    for (int nChip = 0; nChip < kChipCount; ++nChip) {
        CScriptedHost host;
        CZelkorDlg dlg{&host};
        UseChip(dlg, nChip);
        dlg.StartBlankScan(2 * dlg.m_chip.nProgSize);
        // The division is done first and drops the remainder: 12288 words count as one block and
        // give 5 seconds, anything below 8192 gives 0 and so no announcement.
        const DWORD nSeconds = dlg.m_chip.nProgSize / 8192 * 5;
        if (nSeconds == 0) {
            EXPECT_EQ(dlg.m_nReplyTimeoutMs, 3000u) << ChipRow(nChip).pszName;
            EXPECT_TRUE(host.m_statusTexts.empty()) << ChipRow(nChip).pszName;
            continue;
        }
        EXPECT_EQ(host.m_statusTexts.back(),
                  "Проверка запущена и займет " + std::to_string(nSeconds) + " секунд")
            << ChipRow(nChip).pszName;
        // 1500 ms for each announced second. For 10 seconds this alone would allow 15, where the
        // 60-second floor below is the stricter limit; from 40 seconds on this one decides.
        EXPECT_GE(dlg.m_nReplyTimeoutMs, nSeconds * 1500) << ChipRow(nChip).pszName;
        EXPECT_GE(dlg.m_nReplyTimeoutMs, 60000u) << ChipRow(nChip).pszName;
    }
}

TEST_F(BlankCheck, Pic18f452EstimateAndTimeOutBackTo3000) {
    Choose(kPIC18F452);
    peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x80}).Reply({0xFF, 0xFF});
    peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x20).Expect({3, 8, 0});
    peer.Reply(WithSum(std::vector<BYTE>(8, 0xFF)));
    peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x30).Expect({3, 14, 0});
    peer.Reply(WithSum({0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0xFF, 0xC0, 0xFF, 0xE0, 0xFF, 0x40}));
    // This scan covers only 512 bytes, yet it announces 10 seconds like the first one: the
    // estimate comes from the program memory size, 16384 / 8192 * 5, not from the span.
    peer.ExpectSetup(Packet(0x50)).Expect({3, 0x00, 0x02}).Reply({0xFF, 0xFF});
    ExpectEnd();
    Run();

    // Shown once for each scan.
    EXPECT_EQ(std::count(host.m_statusTexts.begin(), host.m_statusTexts.end(),
                         "Проверка запущена и займет 10 секунд"),
              2);
    EXPECT_EQ(dlg.m_nReplyTimeoutMs, 3000u);
    EXPECT_EQ(host.m_strStatus, std::string(kDone) +
                                    "Память программ чистая\nПамять данных чистая\nЯчейки ID "
                                    "чистые\nБайты конфигурации чистые");
}

TEST_F(BlankCheck, ChecksumMismatchEndsWithBoxAndResult3) {
    Choose(kPIC16F84A);
    std::vector<BYTE> reply = {0xFF, 0xFF};
    std::vector<BYTE> tail = IdsAndCfg(0x3FFF, 0x3FFF);
    // Flips a bit in the checksum, leaving blank IDs and a blank configuration word. The data
    // memory scan is not scripted, as nothing may be sent after the mismatch.
    tail.back() ^= 1;
    reply.insert(reply.end(), tail.begin(), tail.end());
    peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x08}).Reply(reply);
    peer.Start();
    EXPECT_EQ(dlg.BlankCheck(), CZelkorDlg::EBlankResult::kChecksum);
    peer.Finish();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Контрольная сумма не совпала!"});
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
    EXPECT_EQ(dlg.m_strLastStatus, "");
}

TEST_F(BlankCheck, MissingConfigurationByteOfPic18GivesResult2) {
    Choose(114);
    peer.ExpectSetup(Packet(0x40)).ExpectParam(80, 0).Expect({3, 0x00, 0x10}).Reply({0xFF, 0xFF});
    peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x20).Expect({3, 8, 0});
    peer.Reply(WithSum(std::vector<BYTE>(8, 0xFF)));
    // Three of the fourteen bytes arrive and no checksum. The box reads the same as for a silent
    // programmer, so only the return value tells this case apart.
    peer.ExpectSetup(Packet(0x00)).ExpectParam(25, 0x30).Expect({3, 14, 0}).Reply({0x00, 0xCF, 0x0F});
    peer.Start();
    EXPECT_EQ(dlg.BlankCheck(), CZelkorDlg::EBlankResult::kCfgMissing);
    peer.Finish();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Программатор не отвечает."});
}

} // namespace
