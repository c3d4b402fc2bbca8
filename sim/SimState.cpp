// The state file: the chip's memories as an Intel HEX image in the host's HEX address map, so that
// a chip programmed in one run can be read in the next (and the file can be looked at with the
// usual HEX tools). Blank program and data cells are left out; ID and configuration cells are
// always written. Segment 0xFE holds three words of the simulator's own: the socket chip
// (0xFFFF: follows the host, 0xFFFE: a chip row of a test), the chip the image belongs to, and the
// SPI STATUS register.
#include "sim/Simulator.h"

#include "hex/HexRecord.h"
#include "platform/Path.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr uint32_t kMetaBase = 0xFE0000;

} // namespace

bool CSimulator::SaveState(const std::string& strPath) const {
    CHexBytes bytes;
    auto putWord = [&](uint32_t nAddr, WORD w) {
        bytes.Set(nAddr, static_cast<BYTE>(w & 0xFF));
        bytes.Set(nAddr + 1, static_cast<BYTE>(w >> 8));
    };
    for (CSimChip::Region r : {CSimChip::kProg, CSimChip::kId, CSimChip::kCfg, CSimChip::kData}) {
        for (uint32_t n = 0; n < m_chip.Count(r); ++n) {
            CSimChip::Cell cell{r, n};
            bool bAlways = r == CSimChip::kId || r == CSimChip::kCfg;
            if (bAlways || !m_chip.IsBlank(cell))
                putWord(m_chip.HexAddrOf(cell), m_chip.Get(cell));
        }
    }
    WORD wSocket = m_nSocketChip >= 0    ? static_cast<WORD>(m_nSocketChip)
                   : m_nSocketChip == -1 ? 0xFFFF
                                         : 0xFFFE;
    WORD wImage = m_chip.m_nIndex >= 0 ? static_cast<WORD>(m_chip.m_nIndex) : 0xFFFF;
    putWord(kMetaBase, wSocket);
    putWord(kMetaBase + 2, wImage);
    putWord(kMetaBase + 4, m_chip.m_byStatus);

    const std::string strText = FormatHexImage(bytes);
    std::ofstream file(PathFromUtf8(strPath), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file << strText;
    return static_cast<bool>(file.flush());
}

bool CSimulator::LoadState(const std::string& strPath) {
    std::ifstream file(PathFromUtf8(strPath), std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    CHexBytes bytes;
    if (!ParseHexImage(text.str(), bytes))
        return false;
    auto word = [&](uint32_t nAddr, WORD wMissing) {
        BYTE byLow = 0, byHigh = 0xFF;
        if (!bytes.Get(nAddr, byLow))
            return wMissing;
        bytes.Get(nAddr + 1, byHigh);
        return static_cast<WORD>(byLow | byHigh << 8);
    };
    WORD wSocket = word(kMetaBase, 0xFFFD), wImage = word(kMetaBase + 2, 0xFFFF);
    if (wSocket < kChipCount) {
        SetSocketChip(wSocket);
    } else if (wSocket == 0xFFFF) {
        m_nSocketChip = -1;
        if (wImage < kChipCount)
            m_chip.Insert(ChipRow(wImage), wImage);
        else
            m_chip = CSimChip();
    } else {
        m_chip.EraseAll(); // no chip of the catalogue: the image is for the chip in the socket
    }
    // A HEX file made by a tool may hold only one half of a word (gpasm writes PIC18 ID and
    // configuration bytes one at a time): the other half keeps the cell's present value.
    bytes.ForEach([&](uint32_t nAddr, BYTE) {
        const uint32_t nBase = nAddr & ~1u;
        BYTE byLow = 0, byHigh = 0;
        if (nBase >= kMetaBase || (nAddr % 2 && bytes.Get(nBase, byLow)))
            return;
        CSimChip::Cell cell = m_chip.Locate(nBase);
        if (cell.region == CSimChip::kNone)
            return;
        const WORD wOld = m_chip.Get(cell);
        const WORD wLow = bytes.Get(nBase, byLow) ? byLow : (wOld & 0xFF);
        const WORD wHigh = bytes.Get(nBase + 1, byHigh) ? byHigh : (wOld >> 8);
        m_chip.Set(cell, static_cast<WORD>(wLow | (wHigh << 8)));
    });
    m_chip.m_byStatus = static_cast<BYTE>(word(kMetaBase + 4, 0) & 0xFF);
    return true;
}
