// The shared protocol and family facts: their values against an independent transcription of the
// programmer's protocol, and the simulator's command set and slots against the host's names.
#include "chips/Catalogue.h"
#include "chips/Family.h"
#include "protocol/BlankScanTime.h"
#include "protocol/ProtocolBytes.h"
#include "sim/Simulator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct CFact {
    const char* pszName;
    unsigned nValue;
    unsigned nExpected;
};

// The protocol's bytes and time-outs, written out by hand, independently of the header.
const CFact kFacts[] = {
    {"status request", kCmdStatus, 0x00},
    {"reset", kCmdReset, 0x01},
    {"chip set-up", kCmdSetup, 0x02},
    {"read", kCmdRead, 0x03},
    {"program", kCmdProgram, 0x04},
    {"verify", kCmdVerify, 0x05},
    {"chip command", kCmdChip, 0x08},
    {"SPI STATUS write", kCmdWriteStatus, 0x09},
    {"set parameter", kCmdSetParam, 0x0A},
    {"end of stream", kCmdEndStream, 0xFF},
    {"chunk done", kReplyDone, 0x85},
    {"error marker", kReplyError, 0xAA},
    {"seated bit", kStatusSeated, 0x80},
    {"firmware bits", kStatusFirmwareMask, 0x7F},
    {"old firmware", kFirmwareOld, 2},
    {"supply max", kSupplyMax, 3},
    {"supply +5V", kSupply5V, 0},
    {"supply min", kSupplyMin, 1},
    {"data-EEPROM mode", kModeDataEeprom, 0x10},
    {"blank-check mode", kModeBlank, 0x40},
    {"configuration mode", kModeConfig, 0x80},
    {"go on", kDecisionGoOn, 0x00},
    {"stop", kDecisionStop, 0x01},
    {"slot chip byte", kSlotChipSub, 16},
    {"slot upper address", kSlotUpper, 25},
    {"slot I2C device", kSlotI2CDevice, 29},
    {"slot count bits 16-23", kSlotCountHigh, 80},
    {"slot begin programming", kSlotBeginProg, 81},
    {"slot end programming", kSlotEndProg, 82},
    {"slot programming aux", kSlotProgAux, 83},
    {"default begin programming", kDefaultBeginProg, 0x08},
    {"default end programming", kDefaultEndProg, 0x0E},
    {"default programming aux", kDefaultProgAux, 0x01},
    {"I2C device of block 0", kI2CDeviceBase, 0xA0},
    {"PIC18 chip erase", kErasePic18Chip, 0x80},
    {"PIC18 data erase", kErasePic18Data, 0x81},
    {"PIC18 boot block erase", kErasePic18Boot, 0x83},
    {"PIC18 panel 1 erase", kErasePic18Panel1, 0x88},
    {"PIC18 panel 8 erase", kErasePic18Panel1 + kErasePic18PanelCount - 1, 0x8F},
    {"SPI WPEN", kSpiStatusWpen, 0x80},
    {"SPI BP1", kSpiStatusBp1, 0x08},
    {"SPI BP0", kSpiStatusBp0, 0x04},
    {"blank scan end", kBlankScanEnd, 0xFFFF},
    {"reply time-out", kReplyTimeoutMs, 3000},
    {"long scan time-out", kLongScanTimeoutMs, 60000},
};

TEST(ProtocolFacts, ValuesAreThoseOfTheProtocol) {
    for (const CFact& fact : kFacts)
        EXPECT_EQ(fact.nValue, fact.nExpected) << fact.pszName;
    // A chip of 8192 cells is announced with 5 s and still waited for a whole minute.
    EXPECT_EQ(BlankScanTimeoutMs(8192), kLongScanTimeoutMs);
}

// Family membership by code, 0 (no chip) to 10, written out by hand.
TEST(ProtocolFacts, FamilyPredicatesCoverTheirCodes) {
    struct CRow {
        DWORD nFamily;
        bool bPic16, b12Bit, b14Bit, bPic18, bPic, bEeprom, bData;
    };
    const CRow rows[] = {
        {0, false, false, false, false, false, false, false},
        {kFamilyPic16C5x, true, true, false, false, true, false, false},
        {kFamilyPic12C5xx, true, true, false, false, true, false, false},
        {kFamilyPic14Bit, true, false, true, false, true, false, false},
        {kFamilyPic14Flash, true, false, true, false, true, false, true},
        {kFamilyPic18F, false, false, false, true, true, false, true},
        {kFamilyPic18C, false, false, false, true, true, false, false},
        {kFamilyI2C, false, false, false, false, false, true, false},
        {kFamilyMicrowire, false, false, false, false, false, true, false},
        {kFamilySpi, false, false, false, false, false, true, false},
        {10, false, false, false, false, false, false, false},
    };
    DWORD nCode = 0;
    for (const CRow& r : rows) {
        SCOPED_TRACE("family " + std::to_string(r.nFamily));
        EXPECT_EQ(r.nFamily, nCode++); // the names are the codes 1 to 9 in order
        EXPECT_EQ(IsPic16(r.nFamily), r.bPic16);
        EXPECT_EQ(IsPic12Bit(r.nFamily), r.b12Bit);
        EXPECT_EQ(IsPic14Bit(r.nFamily), r.b14Bit);
        EXPECT_EQ(IsPic18(r.nFamily), r.bPic18);
        EXPECT_EQ(IsPic(r.nFamily), r.bPic);
        EXPECT_EQ(IsSerialEeprom(r.nFamily), r.bEeprom);
        EXPECT_EQ(HasDataEeprom(r.nFamily), r.bData);
    }
}

// The catalogue agrees with the predicates: only PIC18 rows carry a variant, only the data-EEPROM
// families a data size.
TEST(ProtocolFacts, CatalogueRowsFitTheirFamily) {
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& row = ChipRow(i);
        SCOPED_TRACE(row.pszName);
        EXPECT_TRUE(IsPic(row.nAlgorithm) || IsSerialEeprom(row.nAlgorithm));
        EXPECT_EQ(IsPic18(row.nAlgorithm), row.nPic18Variant >= 0);
        EXPECT_EQ(HasDataEeprom(row.nAlgorithm), row.nDataSize != 0);
    }
}

// A simulator with a chip set up, so that commands are taken without complaint.
void SetUpChip(CSimulator& sim) {
    sim.SetSocketChip(84); // PIC16F84A
    const CChipRow& row = ChipRow(84);
    sim.ReceiveAll({kCmdReset, kCmdStatus, kCmdSetup, row.byChipSub, row.byChipCode, 0, kSupply5V, 0});
    ASSERT_TRUE(sim.m_protocolErrors.empty());
}

// Every byte in command position: the simulator knows exactly the host's commands and answers
// any other byte with the error marker and the bad-command code.
TEST(ProtocolFacts, SimulatorKnowsExactlyTheHostsCommands) {
    const std::set<int> known = {kCmdStatus, kCmdReset, kCmdSetup,       kCmdRead,     kCmdProgram,
                                 kCmdVerify, kCmdChip,  kCmdWriteStatus, kCmdSetParam, kCmdEndStream};
    for (int nByte = 0; nByte < 256; ++nByte) {
        SCOPED_TRACE("byte " + std::to_string(nByte));
        CSimulator sim;
        SetUpChip(sim);
        const std::vector<BYTE> out = sim.ReceiveAll({static_cast<BYTE>(nByte)});
        if (known.count(nByte)) {
            EXPECT_TRUE(sim.m_protocolErrors.empty());
            EXPECT_TRUE(out.empty() || out[0] != kReplyError);
        } else {
            EXPECT_EQ(sim.m_protocolErrors.size(), 1u);
            EXPECT_EQ(out, (std::vector<BYTE>{kReplyError, kErrorBadCommand}));
        }
    }
}

// Every parameter slot: the simulator takes the host's slots and complains about any other.
TEST(ProtocolFacts, SimulatorTakesExactlyTheHostsSlots) {
    const std::set<int> known = {kSlotChipSub,   kSlotUpper,   kSlotI2CDevice, kSlotCountHigh,
                                 kSlotBeginProg, kSlotEndProg, kSlotProgAux};
    for (int nSlot = 0; nSlot < 256; ++nSlot) {
        SCOPED_TRACE("slot " + std::to_string(nSlot));
        CSimulator sim;
        SetUpChip(sim);
        const std::vector<BYTE> out = sim.ReceiveAll({kCmdSetParam, static_cast<BYTE>(nSlot), 0x00});
        EXPECT_EQ(out.size(), 1u); // one reply to the slot byte, none to the value
        EXPECT_EQ(sim.m_protocolErrors.empty(), known.count(nSlot) == 1);
    }
}

} // namespace
