// The set-up exchange, byte for byte: packets per family, the seating and firmware checks, the sum.
#include "support/PeerFixture.h"

#include <vector>

namespace {

// Drives the dialog's chip set-up against a scripted programmer and pins down both the bytes sent
// and the points where it gives up. The exchange runs in a fixed order: 0x01 answered by 0x00,
// 0x00 answered by the status byte, then 0x02 with five bytes answered by their sum. The
// table-driven cases cover the packet for each kind of chip; the SetupChecks tests break the
// exchange at one step after another and look at the message boxes. A script that ends early also
// asserts that nothing further was sent.
struct SetupCase {
    const char* pszName;
    int nChip;
    // Index 0 becomes supply code 3 (max), 1 becomes 0 (+5 V) and 2 becomes 1 (min); -1, no
    // selection, is sent as 0 like +5 V.
    int nVddIndex;
    BYTE byMode;
    // Reappears as the last packet byte in the PIC18 rows; the other rows leave it 0, and their
    // last byte does not come from it.
    BYTE byHexUpper;
    std::vector<BYTE> packet; // the five bytes after 0x02
};

class SetupPacket : public CPeerTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupPacket, SendsPacketAndAcceptsItsSum) {
    const SetupCase& c = GetParam();
    UseChip(dlg, c.nChip);
    dlg.m_hex.SetUpper(c.byHexUpper);
    // A non-zero start, so that the 0 expected at the end proves that the set-up itself moved the
    // progress back.
    host.m_nProgressPos = 55;
    peer.ExpectSetup(c.packet);
    peer.Start();
    EXPECT_TRUE(dlg.SetupChip(c.nVddIndex, 1, c.byMode));
    peer.Finish();
    EXPECT_TRUE(host.m_boxes.empty());
    EXPECT_EQ(host.m_nProgressPos, 0);
}

// Two PIC18 rows add up past one byte: 0xB0 + 0x80 + 0x30 = 0x160 and 0xB0 + 0x10 + 0x01 + 0xF0 =
// 0x1B1. They also exercise a sum that overflows.
INSTANTIATE_TEST_SUITE_P(
    Families, SetupPacket,
    ::testing::Values(
        // 0x00 + 0x30 + 0 + 0 + 0: the reply 0x30
        SetupCase{"PIC16F84A_5V", kPIC16F84A, 1, 0x00, 0, {0x00, 0x30, 0x00, 0x00, 0x00}},
        SetupCase{"PIC16F84A_max", kPIC16F84A, 0, 0x00, 0, {0x00, 0x30, 0x00, 0x03, 0x00}},
        SetupCase{"PIC16F84A_min_data", kPIC16F84A, 2, 0x10, 0, {0x00, 0x30, 0x10, 0x01, 0x00}},
        SetupCase{"PIC16F84A_no_vdd_selection", kPIC16F84A, -1, 0x00, 0, {0x00, 0x30, 0x00, 0x00, 0x00}},
        // The EEPROMs send their bus code in place of the supply code, whatever the Vdd index.
        SetupCase{"I2C2Kx8_max", kI2C2Kx8, 0, 0x33, 0, {0x00, 0x00, 0x33, 0xA0, 0x00}},
        SetupCase{"I2C2Kx8_min", kI2C2Kx8, 2, 0x33, 0, {0x00, 0x00, 0x33, 0xA0, 0x00}},
        SetupCase{"SPI128Kx8", kSPI128Kx8, 1, 0x15, 0, {0x20, 0x00, 0x15, 0x00, 0x04}},
        SetupCase{"SPI64Kx8", kSPI64Kx8, 1, 0x15, 0, {0x00, 0x00, 0x15, 0x00, 0x02}},
        SetupCase{"MKW1Kx16", kMKW1Kx16, 0, 0x09, 0, {0x00, 0x04, 0x09, 0xEA, 0x00}},
        // PIC18: the sixth byte is the upper address byte of the area, not a size.
        SetupCase{"PIC18F452_cfg", kPIC18F452, 1, 0x80, 0x30, {0x00, 0xB0, 0x80, 0x00, 0x30}},
        SetupCase{"PIC18F452_min_data", kPIC18F452, 2, 0x10, 0xF0, {0x00, 0xB0, 0x10, 0x01, 0xF0}},
        SetupCase{"PIC18C452_max", kPIC18C452, 0, 0x00, 0x00, {0x00, 0x90, 0x00, 0x03, 0x00}}),
    [](const ::testing::TestParamInfo<SetupCase>& p) { return std::string(p.param.pszName); });

using SetupChecks = CPeerTest;

const char* const kSeatingText = "Возможно неверно установлена микросхема в сокету.";
const char* const kFirmwareText =
    "Выбраный тип микроконтроллера или EEPROM данной версией прошивки программатора не поддерживается.";

TEST_F(SetupChecks, UnseatedPicAsksWithCancelDefaultAndCancelStops) {
    for (int nChip : {kPIC16C54C, kPIC12C508A, kPIC16C61, kPIC16F84A}) {
        SCOPED_TRACE(nChip);
        CScriptedHost localHost;
        CZelkorDlg local(&localHost);
        local.m_nReplyTimeoutMs = 200;
        UseChip(local, nChip);
        CScriptedPeer localPeer(local.m_link);
        // Status 0x01 has the seated bit 0x80 clear and firmware 1 in the low bits, so only the
        // seating question can arise.
        localPeer.Expect({0x01}).Reply({0x00}).Expect({0x00}).Reply({0x01});
        localPeer.Start();
        EXPECT_FALSE(local.SetupChip(1, 1, 0));
        localPeer.Finish(); // nothing after the status request
        ASSERT_EQ(localHost.m_boxes.size(), 1u);
        EXPECT_EQ(localHost.m_boxes[0].strText, kSeatingText);
        EXPECT_EQ(localHost.m_boxes[0].nType, kBoxOkCancel | kBoxDefButton2);
        EXPECT_EQ(localHost.m_boxes[0].nAnswer, kAnswerCancel);
    }
}

TEST_F(SetupChecks, UnseatedPicGoesOnWhenTheUserSaysOk) {
    UseChip(dlg, kPIC16F84A);
    // Without this scripted answer the box would return Cancel, as in the test above, and the
    // packet would never go out.
    host.m_boxAnswers = {kAnswerOk};
    peer.ExpectSetup({0x00, 0x30, 0x00, 0x00, 0x00}, 0x01);
    peer.Start();
    EXPECT_TRUE(dlg.SetupChip(1, 1, 0));
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{kSeatingText});
}

// Each case gets the unseated status 0x01. The last one is a PIC16F84A, which would be asked about
// if its check flag were not 0.
TEST_F(SetupChecks, SeatingIsNotAskedForPic18AndEepromsNorWithTheCheckOff) {
    struct Case {
        int nChip;
        int bCheck;
        std::vector<BYTE> packet;
    };
    const Case cases[] = {
        {kPIC18F452, 1, {0x00, 0xB0, 0x00, 0x00, 0x00}}, {kPIC18C452, 1, {0x00, 0x90, 0x00, 0x00, 0x00}},
        {kI2C2Kx8, 1, {0x00, 0x00, 0x00, 0xA0, 0x00}},   {kMKW1Kx16, 1, {0x00, 0x04, 0x00, 0xEA, 0x00}},
        {kSPI64Kx8, 1, {0x00, 0x00, 0x00, 0x00, 0x02}},  {kPIC16F84A, 0, {0x00, 0x30, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nChip);
        CScriptedHost localHost;
        CZelkorDlg local(&localHost);
        local.m_nReplyTimeoutMs = 200;
        UseChip(local, c.nChip);
        // The PIC18 packets carry this upper address byte last, and the table expects 0x00 there.
        local.m_hex.SetUpper(0);
        CScriptedPeer localPeer(local.m_link);
        localPeer.ExpectSetup(c.packet, 0x01);
        localPeer.Start();
        EXPECT_TRUE(local.SetupChip(1, c.bCheck, 0));
        localPeer.Finish();
        EXPECT_TRUE(localHost.m_boxes.empty());
    }
}

TEST_F(SetupChecks, OldFirmwareRefusesChipsWithoutTheFlag) {
    UseChip(dlg, kPIC16F877A);
    // 0x82 is the seated bit plus firmware 2, the old one: the seating check passes and the
    // firmware check alone refuses.
    peer.Expect({0x01}).Reply({0x00}).Expect({0x00}).Reply({0x82});
    peer.Start();
    EXPECT_FALSE(dlg.SetupChip(1, 1, 0));
    peer.Finish();
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].strText, kFirmwareText);
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
}

TEST_F(SetupChecks, OldFirmwareServesChipsWithTheFlagAndAnyChipWithTheCheckOff) {
    UseChip(dlg, kPIC16F877);
    peer.ExpectSetup({0x00, 0x30, 0x00, 0x00, 0x00}, 0x82);
    UseChip(dlg, kPIC16F877A);
    peer.ExpectSetup({0xC0, 0x34, 0x00, 0x00, 0x00}, 0x82);
    // Both exchanges are scripted before the peer starts, so the chip has to be chosen again
    // before each set-up; the last choice above was the PIC16F877A.
    peer.Start();
    UseChip(dlg, kPIC16F877);
    EXPECT_TRUE(dlg.SetupChip(1, 1, 0));
    UseChip(dlg, kPIC16F877A);
    EXPECT_TRUE(dlg.SetupChip(1, 0, 0));
    peer.Finish();
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(SetupChecks, WrongSumFailsWithoutAMessage) {
    UseChip(dlg, kPIC16F84A);
    // The status 0x81 passes both checks; the final 1 spoils the sum, which would be 0x30 here.
    peer.ExpectSetup({0x00, 0x30, 0x00, 0x00, 0x00}, 0x81, 1);
    peer.Start();
    EXPECT_FALSE(dlg.SetupChip(1, 1, 0));
    peer.Finish();
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST_F(SetupChecks, SilentProgrammerFailsOnTheFirstByte) {
    UseChip(dlg, kPIC16F84A);
    peer.Expect({0x01});
    peer.Start();
    EXPECT_FALSE(dlg.SetupChip(1, 1, 0));
    peer.Finish(); // nothing sent after the unanswered 0x01
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Программатор не отвечает."});
    EXPECT_EQ(host.m_boxes[0].nType, kBoxOk);
}

TEST_F(SetupChecks, SilenceAfterThePacketFails) {
    UseChip(dlg, kPIC16F84A);
    // Spelled out by hand because the script must stop before the sum; the wait for it then times
    // out with a message, unlike a wrong sum, which fails silently.
    peer.Expect({0x01}).Reply({0x00}).Expect({0x00}).Reply({0x81}).Expect(
        {0x02, 0x00, 0x30, 0x00, 0x00, 0x00});
    peer.Start();
    EXPECT_FALSE(dlg.SetupChip(1, 1, 0));
    peer.Finish();
    EXPECT_EQ(host.BoxTexts(), std::vector<std::string>{"Программатор не отвечает."});
}

TEST_F(SetupChecks, StaleBytesAreDroppedFirst) {
    UseChip(dlg, kPIC16F84A);
    // Left in the queue, these would shift the replies by two: 0x66 would be taken for the status,
    // with its seated bit clear, and the real 0x00 for the sum.
    dlg.m_link.m_rxQueue.Put(0x55);
    dlg.m_link.m_rxQueue.Put(0x66);
    peer.ExpectSetup({0x00, 0x30, 0x00, 0x00, 0x00});
    peer.Start();
    EXPECT_TRUE(dlg.SetupChip(1, 1, 0));
    peer.Finish();
}

} // namespace
