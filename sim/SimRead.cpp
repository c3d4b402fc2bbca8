// The read stream (command 3) and the blank scan (command 3 after a set-up with mode bit 0x40).
#include "hex/HexAddressMap.h"
#include "sim/Simulator.h"

#include <algorithm>

// Sends count/2 cells of the memory the set-up chose, the extras of the family, then the checksum.
// PIC12/14/16 parts add the four ID words and the (first) configuration word after program memory;
// the SPI parts add the STATUS register. PIC18 reads take the segment of the set-up or of slot 25:
// program memory, 0x20 the ID bytes, 0x30 the configuration bytes.
void CSimulator::StartRead(uint32_t nCount, std::vector<BYTE>& out) {
    const uint32_t nCells = nCount / 2;
    BYTE bySum = 0;
    uint64_t nCell = 0;
    bool bFailed = false;
    auto put = [&](BYTE by) {
        out.push_back(by);
        bySum = static_cast<BYTE>(bySum + by);
    };
    // One cell; false when the injected read error has ended the stream.
    auto cell = [&](WORD w, bool bWord) {
        if (bFailed)
            return false;
        if (++nCell == m_faults.nErrorInReadAt) {
            // The error marker, the code and one more byte, whatever the cell width; then silence.
            out.push_back(kReplyError);
            out.push_back(m_faults.byErrorCode);
            out.push_back(0x00);
            bFailed = true;
            return false;
        }
        put(static_cast<BYTE>(w & 0xFF));
        if (bWord)
            put(static_cast<BYTE>(w >> 8));
        return true;
    };
    auto region = [&](CSimChip::Region r, uint32_t nFirst, uint32_t nHowMany, bool bWord) {
        for (uint32_t i = 0; i < nHowMany; ++i) {
            CSimChip::Cell c{r, nFirst + i};
            WORD w = c.n < m_chip.Count(r) ? ReadBack(c) : (bWord ? 0xFFFF : 0xFF);
            if (!cell(w, bWord))
                return false;
        }
        return true;
    };

    if (DataMode()) {
        region(CSimChip::kData, 0, nCells, false);
    } else if (m_chip.IsPic16()) {
        if (region(CSimChip::kProg, 0, nCells, true) && region(CSimChip::kId, 0, kStreamIdWords, true))
            region(CSimChip::kCfg, 0, 1, true);
    } else if (m_chip.IsPic18()) {
        if (m_byUpper < kPic18UpperId)
            region(CSimChip::kProg, static_cast<uint32_t>(m_byUpper) * 0x8000, nCells, true);
        else if (m_byUpper == kPic18UpperId)
            region(CSimChip::kId, 0, nCells, true);
        else if (m_byUpper == kPic18UpperCfg)
            region(CSimChip::kCfg, 0, nCells, true);
        else
            region(CSimChip::kNone, 0, nCells, true);
    } else if (region(CSimChip::kProg, 0, nCells, !m_chip.ByteCells()) && m_chip.Traits().bStatusRegister) {
        put(m_chip.m_byStatus);
    }
    if (bFailed)
        return;
    out.push_back(m_faults.bBadReadChecksum ? static_cast<BYTE>(bySum + 1) : bySum);
}

void CSimulator::StartBlankScan(uint32_t nCount, std::vector<BYTE>& out) {
    m_bScanData = DataMode();
    m_nScanSpan = nCount;
    m_nScanCells = nCount / 2;
    m_nScanNext = 0;
    ContinueBlankScan(out);
}

// The paced time per scanned cell. Chips the host announces no scan time for are scanned within
// kUnannouncedScanMicros, however slow the rate, so that the host's ordinary time-out holds.
unsigned CSimulator::ScanMicrosPerCell() const {
    const uint32_t nProgSize = m_chip.ProgSize();
    if (nProgSize == 0 || BlankScanSeconds(nProgSize) != 0)
        return m_nScanMicrosPerCell;
    return std::min<unsigned>(m_nScanMicrosPerCell, kUnannouncedScanMicros / nProgSize);
}

// Reports the next cell that is not blank as its distance N from the end of the span (16 bits,
// low byte first; spans above 64 KB count from 0x10000, so N wraps for the upper cells) and its
// content, then waits for the decision byte. At the end: 0xFF 0xFF, and for families 1 to 4 the
// ID words, the configuration word and their checksum. Family 9 reports N low, N high, the byte
// and bits 16-23 of the distance, and ends with STATUS, 0xFF, 0xFF.
void CSimulator::ContinueBlankScan(std::vector<BYTE>& out) {
    const CSimChip::Region r = m_bScanData ? CSimChip::kData : CSimChip::kProg;
    const uint32_t nCap = std::min<uint32_t>(m_nScanSpan, 0x10000);
    // The SPI parts: a STATUS register, and cells past 64 KB.
    const bool bFamily9 = m_chip.Traits().bStatusRegister;
    const uint32_t nEnd = std::min(m_nScanCells, m_chip.Count(r));
    const unsigned nMicrosPerCell = ScanMicrosPerCell();
    while (m_nScanNext < nEnd) {
        uint32_t n = m_nScanNext++;
        m_nBusyMicros += nMicrosPerCell;
        CSimChip::Cell c{r, n};
        WORD w = ReadBack(c);
        if (w == m_chip.Blank(c))
            continue;
        WORD wDistance = static_cast<WORD>(nCap - 2 * n - 2);
        out.push_back(static_cast<BYTE>(wDistance & 0xFF));
        out.push_back(static_cast<BYTE>(wDistance >> 8));
        out.push_back(static_cast<BYTE>(w & 0xFF));
        // Family 9 has a spare fourth byte: it carries bits 16 to 23 of the distance, which the
        // 16-bit N cannot hold for spans above 64 KB.
        const uint32_t nFullDistance = m_nScanSpan - 2 * n - 2;
        out.push_back(bFamily9               ? static_cast<BYTE>(nFullDistance >> 16)
                      : r == CSimChip::kData ? 0x00
                                             : static_cast<BYTE>(w >> 8));
        m_state = kBlankDecision;
        return;
    }
    m_state = kIdle;
    if (bFamily9) {
        out.push_back(m_chip.m_byStatus);
        out.push_back(static_cast<BYTE>(kBlankScanEnd & 0xFF));
        out.push_back(static_cast<BYTE>(kBlankScanEnd >> 8));
        return;
    }
    out.push_back(static_cast<BYTE>(kBlankScanEnd & 0xFF));
    out.push_back(static_cast<BYTE>(kBlankScanEnd >> 8));
    if (!m_chip.IsPic16() || m_bScanData)
        return;
    BYTE bySum = 0;
    auto put = [&](WORD w) {
        for (BYTE by : {static_cast<BYTE>(w & 0xFF), static_cast<BYTE>(w >> 8)}) {
            out.push_back(by);
            bySum = static_cast<BYTE>(bySum + by);
        }
    };
    for (uint32_t i = 0; i < 4; ++i)
        put(ReadBack({CSimChip::kId, i}));
    put(ReadBack({CSimChip::kCfg, 0}));
    out.push_back(m_faults.bBadReadChecksum ? static_cast<BYTE>(bySum + 1) : bySum);
}
