// The memories of the chip in the simulator's socket, laid out per family, with the blank values a
// real chip reads and the HEX address map the host uses for each family.
#pragma once

#include "chips/Catalogue.h"
#include "chips/Family.h"
#include "chips/Pic18Config.h"
#include "platform/Types.h"

#include <cstdint>
#include <vector>

class CSimChip {
public:
    enum Region { kNone, kProg, kId, kCfg, kData };
    // One cell: a program word or EEPROM cell, an ID or configuration word (PIC18: a pair of
    // bytes, low byte at the even address), or a data-EEPROM byte.
    struct Cell {
        Region region = kNone;
        uint32_t n = 0;
    };

    CSimChip();

    // Puts a chip into the socket, with every memory erased. nIndex: its catalogue index, or -1.
    void Insert(const CChipRow& row, int nIndex);
    bool IsEmpty() const { return m_nIndex < 0 && m_row.nAlgorithm == 0; }

    DWORD Family() const { return m_row.nAlgorithm; }
    DWORD ProgSize() const { return m_row.nProgSize; }
    const CFamilyTraits& Traits() const { return m_row.Traits(); }
    bool IsPic18() const { return Traits().nCommandSet == ECommandSet::kPic18; }
    // PIC12, PIC14 and PIC16: ID and configuration words of their own, after program memory.
    bool IsPic16() const {
        return Traits().nCommandSet == ECommandSet::kPic12Bit ||
               Traits().nCommandSet == ECommandSet::kPic14Bit;
    }
    // Cells of the program memory travel as one byte (EEPROMs with byte cells) or two.
    bool ByteCells() const { return m_row.bByteCells != 0; }
    uint32_t Count(Region r) const;

    // The cell of a HEX byte address in the family's address map (PIC18: the full address with
    // the upper byte); region kNone when the address holds nothing.
    Cell Locate(uint32_t nHexAddr) const;
    // The HEX byte address of a cell (the inverse of Locate).
    uint32_t HexAddrOf(Cell cell) const;

    WORD Get(Cell cell) const;
    // Stores the value, limited to the bits the cell has.
    void Set(Cell cell, WORD wValue);
    WORD Blank(Cell cell) const;
    // The bits a cell holds (bits outside read as 0, except where the blank value says otherwise).
    WORD Mask(Cell cell) const;
    bool IsBlank(Cell cell) const { return Get(cell) == Blank(cell); }

    void EraseRegion(Region r);
    // Erases the program words whose HEX byte addresses lie in [nFrom, nTo).
    void EraseProgBytes(uint32_t nFrom, uint32_t nTo);
    void EraseAll();

    CChipRow m_row{};
    int m_nIndex = -1;
    std::vector<WORD> m_prog;
    std::vector<WORD> m_id;   // PIC16: ID words; PIC18: ID bytes
    std::vector<WORD> m_cfg;  // PIC16: configuration words; PIC18: configuration bytes
    std::vector<BYTE> m_data; // data EEPROM
    BYTE m_byStatus = 0;      // SPI EEPROM STATUS register
};
