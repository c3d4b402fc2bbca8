#include "sim/Simulator.h"

#include <algorithm>

// What this firmware does where the host only fixes the bytes it sends and the replies it relies on:
// - the reply to 0x01 (reset) is 0x01, the reply to a set-parameter slot byte echoes the slot;
// - 0x01 in the place of a chunk count is the host's reset (chunks carry whole words, so a count
//   of 1 never starts one): the stream ends and the reset is answered;
// - after a failure report, 0x00 goes on with the chunk and 0x01 ends the stream; any other byte
//   means the host has moved on without a decision: the rest of the chunk is dropped and the byte
//   is the next chunk's count (or 0xFF);
// - a chunk with a wrong checksum is answered with 0xAA and code 21; after any 0xAA the stream ends;
// - chunk cells at addresses that hold nothing are ignored, so they never give a failure report;
// - the smallest I2C EEPROMs (128 bytes), which the host writes and compares one byte per chunk,
//   report a failure without waiting for a decision (see EndChunk);
// - the reply to an erase or a STATUS write is 0x85 when done, 0x12 when the chip cannot be erased;
// - an error inside a read stream is 0xAA, the code and 0x00 in the place of a cell, whatever the
//   cell width; then the read ends without its checksum.

namespace {
constexpr int kSocketCustom = -2;

bool RowMatchesSetup(const CChipRow& row, BYTE bySub, BYTE byCode, BYTE byMode, BYTE byFifth, BYTE bySixth) {
    const CFamilyTraits& traits = row.Traits();
    if (row.byChipSub != bySub)
        return false;
    // The host clears bit 2 of the chip code for the data-EEPROM and configuration exchanges.
    if (byCode != row.byChipCode && byCode != (row.byChipCode & ~kChipCodeBlock))
        return false;
    // Serial EEPROMs carry 0x10 in their base mode byte (byte-organised parts).
    BYTE byOpBits = traits.bPic ? kModeConfig | kModeBlank | kModeDataEeprom : kModeConfig | kModeBlank;
    if ((byMode & ~byOpBits) != row.byBusParam)
        return false;
    if (traits.nCommandSet == ECommandSet::kSerialEeprom && byFifth != row.byBusCode)
        return false;
    if (traits.nCommandSet != ECommandSet::kPic18 && bySixth != ((row.nProgSize >> 15) & 0xFF))
        return false;
    return true;
}
} // namespace

CSimulator::CSimulator() : m_rng(1), m_nSeedUsed(1) {}

void CSimulator::SetSocketChip(int nChipIndex) {
    if (nChipIndex >= 0 && nChipIndex < kChipCount) {
        m_nSocketChip = nChipIndex;
        m_chip.Insert(ChipRow(nChipIndex), nChipIndex);
    } else {
        m_nSocketChip = -1;
        m_chip = CSimChip();
    }
}

void CSimulator::SetSocketRow(const CChipRow& row) {
    m_nSocketChip = kSocketCustom;
    m_chip.Insert(row, -1);
}

uint64_t CSimulator::TakeBusyMicros() {
    uint64_t n = m_nBusyMicros;
    m_nBusyMicros = 0;
    return n;
}

WORD CSimulator::CellAt(uint32_t nHexAddr) const {
    CSimChip::Cell cell = m_chip.Locate(nHexAddr);
    return cell.region == CSimChip::kNone ? 0xFFFF : m_chip.Get(cell);
}

void CSimulator::SetCellAt(uint32_t nHexAddr, WORD wValue) {
    m_chip.Set(m_chip.Locate(nHexAddr), wValue);
}

std::vector<BYTE> CSimulator::ReceiveAll(const std::vector<BYTE>& bytes) {
    std::vector<BYTE> out;
    for (BYTE by : bytes)
        Receive(by, out);
    return out;
}

void CSimulator::Receive(BYTE by, std::vector<BYTE>& out) {
    ++m_nBytesReceived;
    if (m_faults.nSilentFromByte != 0 && m_nBytesReceived >= m_faults.nSilentFromByte)
        return;
    size_t nFrom = out.size();
    Step(by, out);
    Garble(out, nFrom);
}

void CSimulator::LineClosed() {
    m_state = kIdle;
    m_collected.clear();
    m_chunk.clear();
    m_reports.clear();
    m_byChunkCount = 0;
    m_nScanNext = m_nScanCells = m_nScanSpan = 0;
    m_nBusyMicros = 0;
}

void CSimulator::Garble(std::vector<BYTE>& out, size_t nFrom) {
    if (m_faults.dGarbageRate <= 0.0)
        return;
    if (m_faults.nGarbageSeed != m_nSeedUsed) {
        m_nSeedUsed = m_faults.nGarbageSeed;
        m_rng.seed(m_nSeedUsed);
    }
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    for (size_t i = nFrom; i < out.size(); ++i)
        if (chance(m_rng) < m_faults.dGarbageRate)
            out[i] = static_cast<BYTE>(m_rng() & 0xFF);
}

void CSimulator::Protocol(const std::string& strWhat) {
    m_protocolErrors.push_back(strWhat);
}

bool CSimulator::DataMode() const {
    return m_chip.Traits().bDataEeprom && (m_bySetupMode & kModeDataEeprom) != 0;
}

bool CSimulator::EraseCodeFollows() const {
    return m_chip.Traits().nEraseSet != EEraseSet::kNone || m_chip.m_row.bChipEraseOk != 0;
}

void CSimulator::Step(BYTE by, std::vector<BYTE>& out) {
    switch (m_state) {
    case kIdle:
        Idle(by, out);
        break;
    case kSetupPacket:
        TakeSetupByte(by, out);
        break;
    case kSlotNumber:
        m_bySlot = by;
        out.push_back(by);
        m_state = kSlotValue;
        break;
    case kSlotValue:
        SetParameterSlot(by);
        break;
    case kReadCount:
        m_collected.push_back(by);
        if (m_collected.size() == 2) {
            uint32_t nCount =
                m_collected[0] | (m_collected[1] << 8) | (static_cast<uint32_t>(m_byCountHigh) << 16);
            m_byCountHigh = 0;
            m_state = kIdle;
            if (BlankMode())
                StartBlankScan(nCount, out);
            else
                StartRead(nCount, out);
        }
        break;
    case kEraseCode:
        m_state = kIdle;
        Erase(by, out);
        break;
    case kStatusValue:
        m_state = kIdle;
        if (m_chip.Traits().bStatusRegister)
            m_chip.m_byStatus = static_cast<BYTE>(by & (kSpiStatusWpen | kSpiStatusBp1 | kSpiStatusBp0));
        else
            Protocol("STATUS write for a chip without a STATUS register");
        out.push_back(kReplyDone);
        break;
    case kChunkCount:
        if (by == kCmdEndStream) {
            m_state = kIdle;
        } else if (by == kCmdReset) {
            m_state = kIdle;
            Idle(by, out);
        } else {
            m_byChunkCount = by;
            m_chunk.assign(1, by);
            m_state = kChunkHeader;
        }
        break;
    case kChunkHeader:
        m_chunk.push_back(by);
        if (m_chunk.size() == 3)
            m_state = m_byChunkCount ? kChunkData : kChunkChecksum;
        break;
    case kChunkData:
        m_chunk.push_back(by);
        if (m_chunk.size() == 3u + m_byChunkCount)
            m_state = kChunkChecksum;
        break;
    case kChunkChecksum:
        m_chunk.push_back(by);
        EndChunk(out);
        break;
    case kChunkDecision:
    case kBlankDecision:
        TakeDecision(by, out);
        break;
    }
}

// The five bytes of a set-up packet; the reply is their sum.
void CSimulator::TakeSetupByte(BYTE by, std::vector<BYTE>& out) {
    m_collected.push_back(by);
    if (m_collected.size() != 5)
        return;
    BYTE bySum = 0;
    for (BYTE b : m_collected)
        bySum = static_cast<BYTE>(bySum + b);
    ApplySetup();
    out.push_back(m_faults.bWrongSetupSum ? static_cast<BYTE>(bySum + 1) : bySum);
    ++m_nSetups;
    if (m_faults.nDoubleSumAt != 0 && m_nSetups == m_faults.nDoubleSumAt)
        out.push_back(out.back());
    m_state = kIdle;
}

// The value of a set-parameter command, for the slot named before it.
void CSimulator::SetParameterSlot(BYTE by) {
    m_slots[m_bySlot] = by;
    switch (m_bySlot) {
    case kSlotUpper:
        m_byUpper = by;
        break;
    case kSlotI2CDevice:
        m_byI2CBlock = static_cast<BYTE>((by >> 1) & 7);
        break;
    case kSlotCountHigh:
        m_byCountHigh = by;
        break;
    case kSlotChipSub: // the firmware's own programming details: kept, not modelled
    case kSlotBeginProg:
    case kSlotEndProg:
    case kSlotProgAux:
        break;
    default:
        Protocol("unknown parameter slot " + std::to_string(m_bySlot));
        break;
    }
    m_state = kIdle;
}

// The host's answer to a reported cell (a chunk's or the blank scan's).
void CSimulator::TakeDecision(BYTE by, std::vector<BYTE>& out) {
    switch (m_state) {
    case kChunkDecision:
        if (by == kDecisionGoOn) {
            SendNextReport(out);
        } else if (by == kDecisionStop) {
            m_reports.clear();
            m_state = kIdle;
        } else {
            m_reports.clear();
            m_state = kChunkCount;
            Step(by, out);
        }
        break;
    case kBlankDecision:
        if (by == kDecisionGoOn) {
            ContinueBlankScan(out);
        } else {
            m_state = kIdle;
            if (by != kDecisionStop) {
                Protocol("blank scan: decision byte expected");
                Idle(by, out);
            }
        }
        break;
    default:
        break;
    }
}

void CSimulator::Idle(BYTE by, std::vector<BYTE>& out) {
    auto needSetup = [&] {
        if (!m_bSetUp)
            Protocol("command before any set-up exchange");
    };
    switch (by) {
    case kCmdStatus:
        out.push_back(static_cast<BYTE>((m_faults.bNotSeated ? 0 : kStatusSeated) |
                                        (m_faults.byFirmwareCode & kStatusFirmwareMask)));
        break;
    case kCmdReset:
        out.push_back(kCmdReset); // echoed
        break;
    case kCmdSetup:
        m_collected.clear();
        m_state = kSetupPacket;
        break;
    case kCmdRead:
        needSetup();
        m_collected.clear();
        m_state = kReadCount;
        break;
    case kCmdProgram:
    case kCmdVerify:
        needSetup();
        m_byStreamCmd = by;
        m_state = kChunkCount;
        break;
    case kCmdChip:
        needSetup();
        if (EraseCodeFollows())
            m_state = kEraseCode;
        else
            Erase(-1, out);
        break;
    case kCmdWriteStatus:
        needSetup();
        m_state = kStatusValue;
        break;
    case kCmdSetParam:
        m_state = kSlotNumber;
        break;
    case kCmdEndStream: // end of a stream that has already ended
        break;
    default:
        Protocol("unknown command byte " + std::to_string(by));
        out.push_back(kReplyError);
        out.push_back(kErrorBadCommand);
        break;
    }
}

void CSimulator::ApplySetup() {
    m_bySetupSub = m_collected[0];
    m_bySetupCode = m_collected[1];
    m_bySetupMode = m_collected[2];
    m_bySetupFifth = m_collected[3];
    m_bySetupSixth = m_collected[4];
    m_bSetUp = true;
    if (m_nSocketChip == -1)
        FollowHost();
    else if (!RowMatchesSetup(m_chip.m_row, m_bySetupSub, m_bySetupCode, m_bySetupMode, m_bySetupFifth,
                              m_bySetupSixth))
        Protocol("set-up packet does not describe the chip in the socket");
    const CFamilyTraits& traits = m_chip.Traits();
    m_bySupply = traits.bPic ? m_bySetupFifth : kSupply5V;
    m_byUpper = m_chip.IsPic18() ? m_bySetupSixth : 0;
    m_byI2CBlock = traits.bI2C ? static_cast<BYTE>((m_bySetupFifth >> 1) & 7) : 0;
    m_byCountHigh = 0;
}

// The socket follows the host: keep the chip while the set-up fits it, otherwise insert the
// largest catalogue chip that fits (erased).
void CSimulator::FollowHost() {
    if (!m_chip.IsEmpty() && RowMatchesSetup(m_chip.m_row, m_bySetupSub, m_bySetupCode, m_bySetupMode,
                                             m_bySetupFifth, m_bySetupSixth))
        return;
    int nBest = -1;
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& row = ChipRow(i);
        if (!RowMatchesSetup(row, m_bySetupSub, m_bySetupCode, m_bySetupMode, m_bySetupFifth, m_bySetupSixth))
            continue;
        if (nBest < 0) {
            nBest = i;
            continue;
        }
        const CChipRow& best = ChipRow(nBest);
        bool bExact = row.byChipCode == m_bySetupCode, bBestExact = best.byChipCode == m_bySetupCode;
        if (bExact != bBestExact ? bExact
                                 : (row.nProgSize != best.nProgSize   ? row.nProgSize > best.nProgSize
                                    : row.nDataSize != best.nDataSize ? row.nDataSize > best.nDataSize
                                                                      : row.nCfgCount > best.nCfgCount))
            nBest = i;
    }
    if (nBest < 0) {
        Protocol("no chip of the catalogue fits the set-up packet");
        return;
    }
    m_chip.Insert(ChipRow(nBest), nBest);
}

WORD CSimulator::ReadBack(CSimChip::Cell cell) const {
    WORD w = m_chip.Get(cell);
    if (cell.region == CSimChip::kNone)
        return w;
    uint32_t nHex = m_chip.HexAddrOf(cell);
    if ((m_bySupply == kSupplyMin && m_faults.weakAtVddMin.count(nHex)) ||
        (m_bySupply == kSupplyMax && m_faults.weakAtVddMax.count(nHex)))
        w ^= 0x0001;
    return w;
}

CSimChip::Cell CSimulator::ChunkCell(uint32_t nAddr, uint32_t nPair) const {
    const CFamilyTraits& traits = m_chip.Traits();
    if (DataMode()) {
        // 14-bit chunks address EEPROM byte n as 2n, PIC18F chunks as n.
        uint32_t n = traits.nEepromChunkAddress == EEepromChunkAddress::kFromRegionStart
                         ? (nAddr + 2 * nPair) / 2
                         : nAddr + nPair;
        return n < m_chip.Count(CSimChip::kData) ? CSimChip::Cell{CSimChip::kData, n} : CSimChip::Cell{};
    }
    uint32_t nHex = nAddr + 2 * nPair;
    if (traits.bI2C && (m_chip.m_row.byBusParam & kBusSingleAddressByte) && m_chip.ProgSize() > 256) {
        // One address byte: the block (slot 29) gives the upper address bits.
        uint32_t n = (static_cast<uint32_t>(m_byI2CBlock) << 8) | ((nHex >> 1) & 0xFF);
        return n < m_chip.ProgSize() ? CSimChip::Cell{CSimChip::kProg, n} : CSimChip::Cell{};
    }
    // PIC18 and serial EEPROM chunks take the upper address byte as bits 16-23.
    if (m_chip.IsPic18() || traits.nCommandSet == ECommandSet::kSerialEeprom)
        nHex += static_cast<uint32_t>(m_byUpper) << 16;
    return m_chip.Locate(nHex);
}

void CSimulator::EndChunk(std::vector<BYTE>& out) {
    ++m_nChunks;
    m_reports.clear();
    if (m_faults.nErrorOnChunk != 0 && m_nChunks == m_faults.nErrorOnChunk) {
        out.push_back(kReplyError);
        out.push_back(m_faults.byErrorCode);
        m_state = kIdle;
        return;
    }
    BYTE bySum = 0;
    for (size_t i = 0; i + 1 < m_chunk.size(); ++i)
        bySum = static_cast<BYTE>(bySum + m_chunk[i]);
    if (bySum != m_chunk.back()) {
        out.push_back(kReplyError);
        out.push_back(kErrorChunkChecksum);
        m_state = kIdle;
        return;
    }
    const uint32_t nCount = m_byChunkCount;
    const uint32_t nAddr = m_chunk[1] | (m_chunk[2] << 8);
    if (nCount % 2)
        Protocol("chunk with an odd count");
    for (uint32_t j = 0; 2 * j + 1 < nCount; ++j) {
        WORD wValue = static_cast<WORD>(m_chunk[3 + 2 * j] | (m_chunk[4 + 2 * j] << 8));
        CSimChip::Cell cell = ChunkCell(nAddr, j);
        if (cell.region == CSimChip::kNone)
            continue;
        WORD wMask = m_chip.Mask(cell);
        if (m_byStreamCmd == kCmdProgram) {
            if (!m_faults.stuckCells.count(m_chip.HexAddrOf(cell)))
                m_chip.Set(cell, wValue);
            m_nBusyMicros += m_nProgramMicrosPerWord;
        } else if (m_chip.Traits().bCfgMask && cell.region == CSimChip::kCfg) {
            wMask = Pic18ConfigMask(cell.n); // the host sends the implemented bits only
        }
        WORD wRead = ReadBack(cell);
        if ((wRead & wMask) != (wValue & wMask))
            m_reports.push_back({static_cast<BYTE>(nCount - 2 * j), wRead});
    }
    if (WordByWordChip() && !m_reports.empty()) {
        // The smallest I2C EEPROMs go one byte per chunk: a failure is its distance alone when
        // programming, its distance and the byte read back when comparing; no decision follows.
        out.push_back(m_reports.front().byDistance);
        if (m_byStreamCmd == kCmdVerify)
            out.push_back(static_cast<BYTE>(m_reports.front().wReadBack & 0xFF));
        m_reports.clear();
        m_state = kChunkCount;
        return;
    }
    SendNextReport(out);
}

void CSimulator::SendNextReport(std::vector<BYTE>& out) {
    if (m_reports.empty()) {
        out.push_back(kReplyDone);
        if (m_faults.nDoubleDoneAt != 0 && m_nChunks == m_faults.nDoubleDoneAt)
            out.push_back(kReplyDone);
        m_state = kChunkCount;
        return;
    }
    Report r = m_reports.front();
    m_reports.pop_front();
    out.push_back(r.byDistance);
    out.push_back(static_cast<BYTE>(r.wReadBack & 0xFF));
    out.push_back(static_cast<BYTE>(r.wReadBack >> 8));
    m_state = kChunkDecision;
}

void CSimulator::Erase(int nCode, std::vector<BYTE>& out) {
    const CChipRow& row = m_chip.m_row;
    bool bDone = true;
    auto eraseChip = [&] {
        m_chip.EraseRegion(CSimChip::kProg);
        m_chip.EraseRegion(CSimChip::kId);
        m_chip.EraseRegion(CSimChip::kCfg);
    };
    switch (m_chip.Traits().nEraseSet) {
    case EEraseSet::kRowCodes:
        // Some chips share one code between two buttons; the larger erase wins.
        if (nCode == row.cmdEraseChip)
            eraseChip();
        else if (nCode == row.cmdErasePM)
            m_chip.EraseRegion(CSimChip::kProg);
        else if (nCode == row.cmdEraseDM)
            m_chip.EraseRegion(CSimChip::kData);
        else
            bDone = false;
        break;
    case EEraseSet::kPic18Bulk: {
        // Bulk-erase options: 0x80 chip, 0x81 data EEPROM, 0x83 boot block (bytes 0 to 0x1FF),
        // 0x88..0x8F panels 1 to 8 of 2 KB (parts up to 8 KB), 8 KB (up to 32 KB) or 16 KB, the
        // first panel starting after the boot block.
        uint32_t nBytes = 2 * m_chip.ProgSize();
        uint32_t nPanel = nBytes <= 0x2000 ? 0x800 : nBytes <= 0x8000 ? 0x2000 : 0x4000;
        if (nCode == kErasePic18Chip) {
            eraseChip();
        } else if (nCode == kErasePic18Data) {
            m_chip.EraseRegion(CSimChip::kData);
        } else if (nCode == kErasePic18Boot) {
            m_chip.EraseProgBytes(0, 0x200);
        } else if (nCode >= kErasePic18Panel1 && nCode < kErasePic18Panel1 + kErasePic18PanelCount) {
            uint32_t k = static_cast<uint32_t>(nCode - kErasePic18Panel1);
            m_chip.EraseProgBytes(std::max<uint32_t>(0x200, k * nPanel), (k + 1) * nPanel);
        } else {
            bDone = false;
        }
        break;
    }
    default:
        // The PIC16F7x chip erase, and the Microwire erase-all.
        if (row.bChipEraseOk && nCode == row.cmdEraseChip)
            eraseChip();
        else if (m_chip.Traits().bEraseAllAsData)
            m_chip.EraseRegion(CSimChip::kProg);
        else
            bDone = false;
        break;
    }
    if (!bDone && nCode >= 0)
        Protocol("erase code " + std::to_string(nCode) + " does not fit the chip");
    if (bDone)
        m_nBusyMicros += kEraseMicros;
    out.push_back(bDone ? kReplyDone : kErrorNoFlashErase);
}
