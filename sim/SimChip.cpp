/*
 * Holds the simulated chip's memories as vectors of cells and answers, per chip family, where a
 * cell lies in the HEX address map, which bits it has and what it reads when erased. A chip must
 * be inserted first: its catalogue row sets the vector sizes, and Count turns these into the cell
 * limits that the lookups, accesses and erases depend on. Writes pass through Mask and erases
 * store Blank, so stored cells hold only bits the family allows.
 */
#include "sim/SimChip.h"

#include "hex/HexAddressMap.h"

#include <algorithm>

CSimChip::CSimChip() = default;

void CSimChip::Insert(const CChipRow& row, int nIndex) {
    m_row = row;
    m_nIndex = nIndex;
    // The zeros here only set the size; the EraseAll at the end writes the blank values, and has
    // to come last because it loops over these sizes.
    m_prog.assign(row.nProgSize, 0);
    DWORD nFamily = row.nAlgorithm;
    if (::IsPic16(nFamily)) {
        m_id.assign(4, 0);
        m_cfg.assign(row.nCfgCount, 0);
    } else if (::IsPic18(nFamily)) {
        m_id.assign(8, 0);
        // PIC18 configuration is kept as bytes, two per catalogue word, so a count of 7 gives 14
        // entries, which Count reports as 7 cells again.
        m_cfg.assign(2u * row.nCfgCount, 0);
    } else {
        m_id.clear();
        m_cfg.clear();
    }
    m_data.assign(row.nDataSize, 0);
    EraseAll();
}

uint32_t CSimChip::Count(Region r) const {
    switch (r) {
    case kProg:
        return static_cast<uint32_t>(m_prog.size());
    case kId:
        return IsPic18() ? static_cast<uint32_t>(m_id.size() / 2) : static_cast<uint32_t>(m_id.size());
    case kCfg:
        return IsPic18() ? static_cast<uint32_t>(m_cfg.size() / 2) : static_cast<uint32_t>(m_cfg.size());
    case kData:
        return static_cast<uint32_t>(m_data.size());
    default:
        return 0;
    }
}

CSimChip::Cell CSimChip::Locate(uint32_t nHexAddr) const {
    Cell none;
    const uint32_t P = ProgSize();
    // Turns an index past the region's end into kNone, so the branches below need no upper check
    // of their own. Halving the address puts an odd one in the cell of the even address before it.
    auto in = [&](Region r, uint32_t n) { return n < Count(r) ? Cell{r, n} : none; };
    switch (Family()) {
    case kFamilyPic16C5x:
    case kFamilyPic12C5xx:
        // With P = 0x200 the program words fill 0x000 to 0x3FF and the four ID words 0x400 to
        // 0x407, so 0x402 is ID cell 1.
        if (nHexAddr < 2 * P)
            return in(kProg, nHexAddr / 2);
        if (nHexAddr < 2 * P + 8)
            return in(kId, (nHexAddr - 2 * P) / 2);
        if (nHexAddr == 0x1FFE)
            return in(kCfg, 0);
        return none;
    case kFamilyPic14Bit:
    case kFamilyPic14Flash:
        if (nHexAddr < 2 * P)
            return in(kProg, nHexAddr / 2);
        if (nHexAddr >= 0x4000 && nHexAddr < 0x4008)
            return in(kId, (nHexAddr - 0x4000) / 2);
        if (nHexAddr >= 0x400E && nHexAddr < 0x4200)
            return in(kCfg, (nHexAddr - 0x400E) / 2);
        // A data byte takes two HEX addresses, as a word does: 0x4204 is data cell 2.
        if (Family() == kFamilyPic14Flash && nHexAddr >= 0x4200)
            return in(kData, (nHexAddr - 0x4200) / 2);
        return none;
    case kFamilyPic18F:
    case kFamilyPic18C: {
        uint32_t nUpper = nHexAddr >> 16, nOffset = nHexAddr & 0xFFFF;
        if (nUpper < kPic18UpperId)
            return in(kProg, nHexAddr / 2);
        if (nUpper == kPic18UpperId)
            return in(kId, nOffset / 2);
        if (nUpper == kPic18UpperCfg)
            return in(kCfg, nOffset / 2);
        if (nUpper == kPic18UpperEeprom && Family() == kFamilyPic18F)
            return in(kData, nOffset / 2);
        return none;
    }
    case kFamilyI2C:
    case kFamilyMicrowire:
    case kFamilySpi:
        return in(kProg, nHexAddr / 2);
    default:
        return none;
    }
}

uint32_t CSimChip::HexAddrOf(Cell cell) const {
    const uint32_t P = ProgSize();
    switch (cell.region) {
    case kProg:
        return 2 * cell.n;
    case kId:
        if (IsPic18())
            return 0x200000 + 2 * cell.n;
        // The <= tests on the family rely on the numeric order of the family codes, with the
        // PIC16C5x and PIC12C5xx codes lowest.
        return (Family() <= kFamilyPic12C5xx ? 2 * P : 0x4000) + 2 * cell.n;
    case kCfg:
        if (IsPic18())
            return 0x300000 + 2 * cell.n;
        return (Family() <= kFamilyPic12C5xx ? 0x1FFE : 0x400E) + 2 * cell.n;
    case kData:
        return (Family() == kFamilyPic18F ? 0xF00000 : 0x4200) + 2 * cell.n;
    default:
        return 0xFFFFFFFF;
    }
}

WORD CSimChip::Get(Cell cell) const {
    // Count is 0 for kNone, so a cell from a failed Locate reads as 0xFFFF here, and Set ignores
    // it.
    if (cell.n >= Count(cell.region))
        return 0xFFFF;
    switch (cell.region) {
    case kProg:
        return m_prog[cell.n];
    case kId:
        return IsPic18() ? static_cast<WORD>(m_id[2 * cell.n] | (m_id[2 * cell.n + 1] << 8)) : m_id[cell.n];
    case kCfg:
        return IsPic18() ? static_cast<WORD>(m_cfg[2 * cell.n] | (m_cfg[2 * cell.n + 1] << 8))
                         : m_cfg[cell.n];
    case kData:
        return m_data[cell.n];
    default:
        return 0xFFFF;
    }
}

WORD CSimChip::Mask(Cell cell) const {
    switch (cell.region) {
    case kProg:
        switch (Family()) {
        case kFamilyPic16C5x:
        case kFamilyPic12C5xx:
            return 0x0FFF;
        case kFamilyPic14Bit:
        case kFamilyPic14Flash:
            return 0x3FFF;
        case kFamilyPic18F:
        case kFamilyPic18C:
            return 0xFFFF;
        default:
            return ByteCells() ? 0x00FF : 0xFFFF;
        }
    case kId:
    case kCfg:
        if (Family() <= kFamilyPic12C5xx)
            return 0x0FFF;
        if (Family() <= kFamilyPic14Flash)
            return 0x3FFF;
        // Adding the blank bits lets an erase store the factory value whole, even where it has a 1
        // outside the implemented bits: mask 0x000F with blank 0x0400 gives 0x040F. Blank must not
        // call Mask for these cells, or the two would recurse without end.
        if (Family() == kFamilyPic18F && cell.region == kCfg) // unimplemented bits read as 0
            return static_cast<WORD>(Pic18ConfigMask(cell.n) | Blank(cell));
        return 0xFFFF;
    case kData:
        return 0x00FF;
    default:
        return 0;
    }
}

WORD CSimChip::Blank(Cell cell) const {
    if (cell.region == kCfg && IsPic18()) {
        int nCount = 0;
        const BYTE* pFactory = Pic18FactoryConfig(m_row.nPic18Variant, &nCount);
        WORD w = 0xFFFF;
        // Both bytes of the pair must be in the table: with 13 entries, cell 6 needs index 13 and
        // stays 0xFFFF, as does every cell when there is no table.
        if (pFactory && static_cast<int>(2 * cell.n + 1) < nCount)
            w = static_cast<WORD>(pFactory[2 * cell.n] | (pFactory[2 * cell.n + 1] << 8));
        return w;
    }
    if (cell.region == kCfg || cell.region == kId) {
        if (Family() <= kFamilyPic12C5xx)
            return 0x0FFF;
        if (Family() <= kFamilyPic14Flash)
            return 0x3FFF;
        return 0xFFFF;
    }
    return Mask(cell);
}

// A plain overwrite: bits can go from 0 back to 1 without an erase.
void CSimChip::Set(Cell cell, WORD wValue) {
    if (cell.n >= Count(cell.region))
        return;
    WORD w = static_cast<WORD>(wValue & Mask(cell));
    switch (cell.region) {
    case kProg:
        m_prog[cell.n] = w;
        break;
    case kId:
        if (IsPic18()) {
            m_id[2 * cell.n] = static_cast<WORD>(w & 0xFF);
            m_id[2 * cell.n + 1] = static_cast<WORD>(w >> 8);
        } else {
            m_id[cell.n] = w;
        }
        break;
    case kCfg:
        if (IsPic18()) {
            m_cfg[2 * cell.n] = static_cast<WORD>(w & 0xFF);
            m_cfg[2 * cell.n + 1] = static_cast<WORD>(w >> 8);
        } else {
            m_cfg[cell.n] = w;
        }
        break;
    case kData:
        m_data[cell.n] = static_cast<BYTE>(w);
        break;
    default:
        break;
    }
}

void CSimChip::EraseRegion(Region r) {
    for (uint32_t n = 0; n < Count(r); ++n) {
        Cell cell{r, n};
        Set(cell, Blank(cell));
    }
}

void CSimChip::EraseProgBytes(uint32_t nFrom, uint32_t nTo) {
    // Both bounds round down to a word and the end is clipped to the memory: 0x200 to 0x400 erases
    // words 0x100 to 0x1FF.
    uint32_t nEnd = std::min<uint32_t>(nTo / 2, Count(kProg));
    for (uint32_t n = nFrom / 2; n < nEnd; ++n)
        Set({kProg, n}, Blank({kProg, n}));
}

void CSimChip::EraseAll() {
    // Regions the chip lacks have a count of 0, so no test of the family is needed.
    EraseRegion(kProg);
    EraseRegion(kId);
    EraseRegion(kCfg);
    EraseRegion(kData);
    m_byStatus = 0;
}
