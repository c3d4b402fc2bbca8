/*
 * Models the memories of one chip as word and byte arrays and translates between HEX byte
 * addresses and cells. Insert sizes the arrays from the catalogue row and erases them; after that,
 * Locate turns an address into a cell, which Get and Set use to reach the storage. Mask and Blank
 * give the bits a cell holds and its erased value, and both erasing and storing go through Set, so
 * stored values stay within the mask.
 */
#include "sim/SimChip.h"

#include "hex/HexAddressMap.h"

#include <algorithm>

CSimChip::CSimChip() = default;

void CSimChip::Insert(const CChipRow& row, int nIndex) {
    // The row comes first: the family tests below and the erase at the end read their traits
    // through it.
    m_row = row;
    m_nIndex = nIndex;
    m_prog.assign(row.nProgSize, 0);
    if (IsPic16()) {
        m_id.assign(kStreamIdWords, 0);
        m_cfg.assign(row.nCfgCount, 0);
    } else if (IsPic18()) {
        m_id.assign(8, 0);
        // PIC18 configuration is stored bytewise, two entries per word; Count halves the size
        // again, so cells are words in every family.
        m_cfg.assign(2u * row.nCfgCount, 0);
    } else {
        m_id.clear();
        m_cfg.clear();
    }
    m_data.assign(row.nDataSize, 0);
    // The zeros assigned above only set the sizes; this gives each cell its blank value.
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

// An address outside the chip gives region kNone, whose Count is 0, so Get then reads 0xFFFF and
// Set stores nothing.
CSimChip::Cell CSimChip::Locate(uint32_t nHexAddr) const {
    Cell none;
    const uint32_t P = ProgSize();
    const CFamilyTraits& traits = Traits();
    auto in = [&](Region r, uint32_t n) { return n < Count(r) ? Cell{r, n} : none; };
    switch (traits.nCommandSet) {
    case ECommandSet::kPic12Bit:
        // P counts words and each takes two HEX bytes: with P = 512, program memory ends at 0x3FF
        // and the ID words start at 0x400.
        if (nHexAddr < 2 * P)
            return in(kProg, nHexAddr / 2);
        if (nHexAddr < 2 * P + 2 * kStreamIdWords)
            return in(kId, (nHexAddr - 2 * P) / 2);
        if (nHexAddr == traits.nHexCfg)
            return in(kCfg, 0);
        return none;
    case ECommandSet::kPic14Bit:
        if (nHexAddr < 2 * P)
            return in(kProg, nHexAddr / 2);
        if (nHexAddr >= traits.nHexId && nHexAddr < traits.nHexId + 2 * kStreamIdWords)
            return in(kId, (nHexAddr - traits.nHexId) / 2);
        if (InCfgArea(traits, nHexAddr))
            return in(kCfg, (nHexAddr - traits.nHexCfg) / 2);
        if (traits.bDataEeprom && nHexAddr >= traits.nHexEeprom)
            return in(kData, (nHexAddr - traits.nHexEeprom) / 2);
        return none;
    case ECommandSet::kPic18: {
        const BYTE byUpper = static_cast<BYTE>(nHexAddr >> 16);
        const uint32_t nOffset = nHexAddr & 0xFFFF;
        if (byUpper < HexSegment(traits.nHexId))
            return in(kProg, nHexAddr / 2);
        if (byUpper == HexSegment(traits.nHexId))
            return in(kId, nOffset / 2);
        if (byUpper == HexSegment(traits.nHexCfg))
            return in(kCfg, nOffset / 2);
        // Each data byte also occupies two HEX addresses, hence the halving.
        if (InDataEeprom(traits, nOffset, byUpper))
            return in(kData, nOffset / 2);
        return none;
    }
    case ECommandSet::kSerialEeprom:
        return in(kProg, nHexAddr / 2);
    default:
        return none;
    }
}

// Gives the even address of the cell, so an odd address does not come back unchanged: 5 locates
// program word 2, which returns 4.
uint32_t CSimChip::HexAddrOf(Cell cell) const {
    const CFamilyTraits& traits = Traits();
    switch (cell.region) {
    case kProg:
        return 2 * cell.n;
    case kId:
        return HexIdStart(traits, ProgSize()) + 2 * cell.n;
    case kCfg:
        return traits.nHexCfg + 2 * cell.n;
    case kData:
        return traits.nHexEeprom + 2 * cell.n;
    default:
        return 0xFFFFFFFF;
    }
}

WORD CSimChip::Get(Cell cell) const {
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
    const CFamilyTraits& traits = Traits();
    switch (cell.region) {
    case kProg:
        if (traits.bPic)
            return traits.wWordMask;
        return ByteCells() ? 0x00FF : 0xFFFF;
    case kId:
    case kCfg:
        // The blank value's bits are added so that an erase can store it whole: a mask of 0x000F
        // with a blank of 0x0040 gives 0x004F. Without them Set would cut the value and the erased
        // cell would not compare as blank.
        if (traits.bCfgMask && cell.region == kCfg) // unimplemented bits read as 0
            return static_cast<WORD>(Pic18ConfigMask(cell.n) | Blank(cell));
        return traits.wWordMask;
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
        // Both bytes of the pair must be in the factory table: with 14 bytes, cell 6 takes bytes
        // 12 and 13, and cell 7 stays 0xFFFF.
        if (pFactory && static_cast<int>(2 * cell.n + 1) < nCount)
            w = static_cast<WORD>(pFactory[2 * cell.n] | (pFactory[2 * cell.n + 1] << 8));
        return w;
    }
    // Configuration cells must not reach the Mask call below, because Mask itself calls Blank for
    // them and the two would recurse without end.
    if (cell.region == kCfg || cell.region == kId)
        return Traits().wWordMask;
    return Mask(cell);
}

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
    // The end is clipped to the program memory, so a range may run past it. Bytes 0x200 to 0x400
    // erase words 0x100 to 0x1FF.
    uint32_t nEnd = std::min<uint32_t>(nTo / 2, Count(kProg));
    for (uint32_t n = nFrom / 2; n < nEnd; ++n)
        Set({kProg, n}, Blank({kProg, n}));
}

void CSimChip::EraseAll() {
    EraseRegion(kProg);
    EraseRegion(kId);
    EraseRegion(kCfg);
    EraseRegion(kData);
    // STATUS is cleared only here; erasing single regions leaves it as it was.
    m_byStatus = 0;
}
