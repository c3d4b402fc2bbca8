/*
 * Puts a dialog's chip profile into a known state for one chip index. UseChip stores the index,
 * lets SelectChip fill the profile, then compares the result with a local table row for that index
 * and, where they differ, copies the row over the profile through ApplyRow. An index with no row
 * keeps whatever SelectChip left, so a test of such a chip depends on the catalogue alone.
 */
#include "support/TestChips.h"

#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"

namespace {

// kRows initialises the row by position, so a field added to CChipRow or moved within it shifts
// the values that follow.
struct CTestRow {
    int nIndex;
    CChipRow row;
};

// name, family, cells, data bytes, cfg words, sub, code, bus param, bus code, byte cells,
// begin/end/aux programming codes, PM/DM/chip erase codes, old firmware ok, chip erase ok, PIC18 variant
const CTestRow kRows[] = {
    {kPIC12C508A,
     {"PIC12C508A", 2, 512, 0, 1, 0x00, 0x12, 0, 0, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 1, 0, -1}},
    {kPIC12F675,
     {"PIC12F675", 4, 1024, 128, 1, 0x08, 0x30, 0, 0, 0, 0x08, 0x00, 0x50, 0x09, 0x0B, 0x49, 1, 0, -1}},
    {kPIC16C54C,
     {"PIC16C54C", 1, 512, 0, 1, 0x00, 0x13, 0, 0, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0, -1}},
    {kPIC16C61,
     {"PIC16C61", 3, 1024, 0, 1, 0x00, 0x10, 0, 0, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 1, 0, -1}},
    {kPIC16F74,
     {"PIC16F74", 3, 2048, 0, 1, 0x00, 0x30, 0, 0, 0, 0x08, 0x0E, 0x0A, 0x09, 0x0B, 0x09, 1, 1, -1}},
    {kPIC16F747,
     {"PIC16F747", 3, 4096, 0, 2, 0x00, 0x30, 0, 0, 0, 0x08, 0x0E, 0x0A, 0x09, 0x0B, 0x09, 1, 0, -1}},
    {kPIC16F84A,
     {"PIC16F84A", 4, 1024, 64, 1, 0x00, 0x30, 0, 0, 0, 0x08, 0x00, 0x64, 0x89, 0x8B, 0x00, 1, 0, -1}},
    {kPIC16F877,
     {"PIC16F877", 4, 8192, 256, 1, 0x00, 0x30, 0, 0, 0, 0x08, 0x00, 0x64, 0x88, 0x8A, 0x00, 1, 0, -1}},
    {kPIC16F877A,
     {"PIC16F877A", 4, 8192, 256, 1, 0xC0, 0x34, 0, 0, 0, 0x08, 0x00, 0x64, 0xC9, 0xCB, 0x1F, 0, 0, -1}},
    {kPIC18C452,
     {"PIC18C452", 6, 16384, 0, 4, 0x00, 0x90, 0, 0, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0, 0}},
    {kPIC18F452,
     {"PIC18F452", 5, 16384, 256, 7, 0x00, 0xB0, 0, 0, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0, 2}},
    {kI2C1Kx8,
     {"I2C 1Kx8", 7, 1024, 0, 1, 0x00, 0x00, 0x33, 0xA0, 1, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0, -1}},
    {kI2C2Kx8,
     {"I2C 2Kx8", 7, 2048, 0, 1, 0x00, 0x00, 0x33, 0xA0, 1, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0, -1}},
    {kSPI64Kx8,
     {"SPI 64Kx8", 9, 65536, 0, 1, 0x00, 0x00, 0x15, 0x00, 1, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0, -1}},
    {kSPI128Kx8,
     {"SPI 128Kx8", 9, 131072, 0, 1, 0x20, 0x00, 0x15, 0x00, 1, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0,
      -1}},
    {kMKW1Kx16,
     {"MKW 1Kx16", 8, 1024, 0, 1, 0x00, 0x04, 0x09, 0xEA, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0, -1}},
};

// Overwrites the profile fields but not the chip index. The ID count is 4 for each row, as the
// table has no column for it.
void ApplyRow(CZelkorDlg& dlg, const CChipRow& row) {
    dlg.m_nAlgorithm = row.nAlgorithm;
    dlg.m_nProgSize = row.nProgSize;
    dlg.m_nDataSize = row.nDataSize;
    dlg.m_nIdCount = 4;
    dlg.m_nCfgCount = row.nCfgCount;
    dlg.m_byChipSub = row.byChipSub;
    dlg.m_byChipCode = row.byChipCode;
    dlg.m_byBusParam = row.byBusParam;
    dlg.m_byBusCode = row.byBusCode;
    dlg.m_bByteCells = row.bByteCells;
    dlg.m_cmdBeginProg = row.cmdBeginProg;
    dlg.m_cmdEndProg = row.cmdEndProg;
    dlg.m_cmdProgAux = row.cmdProgAux;
    dlg.m_cmdErasePM = row.cmdErasePM;
    dlg.m_cmdEraseDM = row.cmdEraseDM;
    dlg.m_cmdEraseChip = row.cmdEraseChip;
    dlg.m_bOldFirmwareOk = row.bOldFirmwareOk;
    dlg.m_bChipEraseOk = row.bChipEraseOk;
    // -1 leaves the dialog's variant as it was; cast to DWORD it would become 0xFFFFFFFF.
    // PIC18F452 sets 2 and PIC18C452 sets 0.
    if (row.nPic18Variant >= 0)
        dlg.m_nPic18Variant = static_cast<DWORD>(row.nPic18Variant);
}

} // namespace

void UseChip(CZelkorDlg& dlg, int nIndex) {
    // SelectChip takes no argument, so the index has to be stored before the call.
    dlg.m_nChipIndex = static_cast<WORD>(nIndex);
    dlg.SelectChip();
    for (const CTestRow& test : kRows) {
        // Until SelectChip fills the profile itself, the transcription does.
        const bool bFilled = dlg.m_nAlgorithm == test.row.nAlgorithm &&
                             dlg.m_nProgSize == test.row.nProgSize && dlg.m_byChipCode == test.row.byChipCode;
        // Three sampled fields decide for the whole profile: at index 84 the row holds family 4,
        // 1024 cells and code 0x30, and if SelectChip left those values, its other fields stay
        // too.
        if (test.nIndex == nIndex && !bFilled) {
            ApplyRow(dlg, test.row);
            return;
        }
    }
}
