// The catalogue checked against an independent transcription, written here in groups of chips that
// share their values rather than row by row as the code holds it.
#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "support/ScriptedHost.h"
#include "support/TestChips.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

// Compares the chip catalogue with a second copy of its values, so that a slip in either one shows
// as a difference. The copy is kept as groups of indexes with shared values, and
// ExpandTranscription turns it into one Expected per index. One test then compares these entries
// with the rows from ChipRow, another with the profile that SelectChip leaves in the dialog after
// Dirty has spoiled it. The remaining tests cover names, name lookup, indexes outside the table
// and family labels. The position in this array is the chip index used throughout, so the order of
// the names matters.
const char* const kNames[kChipCount] = {
    "PIC12C508A", "PIC12C509A", "rfPIC12C509", "PIC12CE518", "PIC12CE519",  "PIC12C671",  "PIC12C672",
    "PIC12CE673", "PIC12CE674", "PIC12F629",   "PIC12F675",  "rfPIC12F675", "PIC14000",   "PIC16C432",
    "PIC16C433",  "PIC16C505",  "PIC16C54C",   "PIC16HV540", "PIC16C55A",   "PIC16C554",  "PIC16C556",
    "PIC16C558",  "PIC16C56A",  "PIC16C57C",   "PIC16C58B",  "PIC16C61",    "PIC16C62B",  "PIC16C620A",
    "PIC16C621A", "PIC16C622A", "PIC16CE623",  "PIC16CE624", "PIC16CE625",  "PIC16C63A ", "PIC16C64A",
    "PIC16C642",  "PIC16C65B",  "PIC16C66",    "PIC16C662",  "PIC16C67",    "PIC16C71",   "PIC16C710",
    "PIC16C711",  "PIC16C712",  "PIC16C715",   "PIC16C716",  "PIC16C717",   "PIC16C72A",  "PIC16C73B",
    "PIC16C74B",  "PIC16C745",  "PIC16C76",    "PIC16C765",  "PIC16C77",    "PIC16C770",  "PIC16C771",
    "PIC16C773",  "PIC16C774",  "PIC16C781",   "PIC16C782",  "PIC16C84",    "PIC16C923",  "PIC16C924",
    "PIC16C925",  "PIC16C926",  "PIC16F627",   "PIC16F627A", "PIC16F628",   "PIC16F628A", "PIC16F630",
    "PIC16F648A", "PIC16F676",  "PIC16F72",    "PIC16F73",   "PIC16F74",    "PIC16F76",   "PIC16F77",
    "PIC16F737",  "PIC16F747",  "PIC16F767",   "PIC16F777",  "PIC16F83",    "PIC16F83A",  "PIC16F84",
    "PIC16F84A",  "PIC16F818",  "PIC16F819",   "PIC16F870",  "PIC16F871",   "PIC16F872",  "PIC16F873",
    "PIC16F873A", "PIC16F874",  "PIC16F874A",  "PIC16F876",  "PIC16F876A",  "PIC16F877",  "PIC16F877A",
    "PIC16F88",   "PIC16F89",   "PIC18C242",   "PIC18C252",  "PIC18C442",   "PIC18C452",  "PIC18C658",
    "PIC18C858",  "PIC18F242",  "PIC18F248",   "PIC18F252",  "PIC18F258",   "PIC18F442",  "PIC18F448",
    "PIC18F452",  "PIC18F458",  "PIC18F1220",  "PIC18F1320", "PIC18F2220",  "PIC18F2320", "PIC18F4220",
    "PIC18F4320", "PIC18F6520", "PIC18F6620",  "PIC18F6720", "PIC18F8520",  "PIC18F8620", "PIC18F8720",
    "PIC18F2439", "PIC18F2539", "PIC18F4439",  "PIC18F4539", "PIC18F6585",  "PIC18F8585", "AT24C01",
    "24C01A",     "I2C 256x8",  "I2C 512x8",   "I2C 1Kx8",   "I2C 2Kx8",    "I2C 4Kx8",   "I2C 8Kx8",
    "I2C 16Kx8",  "I2C 32Kx8",  "I2C 64Kx8",   "I2C 128Kx8", "SPI 64x8",    "SPI 128x8",  "SPI 256x8",
    "SPI 512x8",  "SPI 1Kx8",   "SPI 2Kx8",    "SPI 4Kx8",   "SPI 8Kx8",    "SPI 16Kx8",  "SPI 32Kx8",
    "SPI 64Kx8",  "SPI 128Kx8", "MKW 16x16",   "MKW 64x16",  "MKW 128x8",   "MKW 128x16", "MKW 256x8",
    "MKW 256x16", "MKW 512x8",  "MKW 512x16",  "MKW 1Kx8",   "MKW 1Kx16",   "MKW 2Kx8",   "HCS365**",
    "HCS370**",   "HCS473**",
};

// The values expected for one chip. The defaults are part of the transcription: a group type that
// has no member for a field leaves the default standing, and that default is then compared with
// the catalogue. Changing one here changes what is expected of every group that does not set the
// field.
struct Expected {
    DWORD nAlgorithm = 0, nProgSize = 0;
    WORD nDataSize = 0, nCfgCount = 1;
    BYTE bySub = 0, byCode = 0, byBusParam = 0, byBusCode = 0;
    DWORD bByteCells = 0;
    // PIC18 and EEPROM groups carry no commands, so their rows must hold exactly these six bytes.
    std::array<BYTE, 6> cmds{0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F};
    DWORD bOldFw = 0, bChipErase = 0;
    // -1 marks a row without a PIC18 variant; valid variants start at 0, so 0 could not serve as
    // the mark.
    int nVariant = -1;
};

// Filled by position, so the order of the members must match the order of the numbers in kPic16;
// swapping sub and code would still compile. The bus parameters, the byte-cell flag and the
// variant have no member here and are expected at their Expected defaults of 0, 0, 0 and -1.
struct PicGroup {
    std::vector<int> idx;
    DWORD alg, prog;
    WORD data, cfg;
    BYTE sub, code;
    std::array<BYTE, 6> cmds; // begin, end, aux, erase PM, erase DM, erase chip
    DWORD oldFw, chipErase;
};

// PIC12, PIC14 and PIC16 (families 1 to 4).
const std::vector<PicGroup> kPic16 = {
    {{0}, 2, 512, 0, 1, 0x00, 0x12, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{1, 2, 15}, 2, 1024, 0, 1, 0x00, 0x12, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{3}, 2, 512, 0, 1, 0x08, 0x12, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{4}, 2, 1024, 0, 1, 0x08, 0x12, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{5, 7}, 3, 1024, 0, 1, 0x08, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{6, 8, 13, 14}, 3, 2048, 0, 1, 0x08, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{9, 10, 11}, 4, 1024, 128, 1, 0x08, 0x30, {0x08, 0x00, 0x50, 0x09, 0x0B, 0x49}, 1, 0},
    {{12, 33, 36, 38, 48, 49, 55, 56, 57, 61, 62, 63},
     3,
     4096,
     0,
     1,
     0x00,
     0x10,
     {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F},
     1,
     0},
    {{16, 17, 18}, 1, 512, 0, 1, 0x00, 0x13, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 0, 0},
    {{19}, 3, 512, 0, 1, 0x00, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 0, 0},
    {{20}, 3, 1024, 0, 1, 0x00, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 0, 0},
    {{21}, 3, 2048, 0, 1, 0x00, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 0, 0},
    {{22}, 1, 1024, 0, 1, 0x00, 0x13, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 0, 0},
    {{23, 24}, 1, 2048, 0, 1, 0x00, 0x13, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 0, 0},
    {{25, 28, 31, 40, 42, 43, 58}, 3, 1024, 0, 1, 0x00, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{26, 29, 32, 34, 35, 44, 45, 46, 47, 54, 59},
     3,
     2048,
     0,
     1,
     0x00,
     0x10,
     {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F},
     1,
     0},
    {{27, 30, 41}, 3, 512, 0, 1, 0x00, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{37, 39, 50, 51, 52, 53, 64}, 3, 8192, 0, 1, 0x00, 0x10, {0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F}, 1, 0},
    {{60, 83}, 4, 1024, 64, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0xC9, 0xCB, 0x00}, 1, 0},
    {{65}, 4, 1024, 128, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0x89, 0x8B, 0x00}, 1, 0},
    {{66}, 4, 1024, 128, 1, 0x00, 0x30, {0x08, 0x00, 0x50, 0x09, 0x0B, 0x09}, 1, 0},
    {{67}, 4, 2048, 128, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0x89, 0x8B, 0x00}, 1, 0},
    {{68}, 4, 2048, 128, 1, 0x00, 0x30, {0x08, 0x00, 0x50, 0x09, 0x0B, 0x09}, 1, 0},
    {{69, 71}, 4, 1024, 128, 1, 0x08, 0x30, {0x08, 0x00, 0x3C, 0x09, 0x0B, 0x49}, 1, 0},
    {{70}, 4, 4096, 256, 1, 0x00, 0x30, {0x08, 0x00, 0x50, 0x09, 0x0B, 0x09}, 1, 0},
    {{72, 73, 74}, 3, 2048, 0, 1, 0x00, 0x30, {0x08, 0x0E, 0x0A, 0x09, 0x0B, 0x09}, 1, 1},
    {{75, 76}, 3, 4096, 0, 1, 0x00, 0x30, {0x08, 0x0E, 0x0A, 0x09, 0x0B, 0x09}, 1, 1},
    {{77, 78}, 3, 4096, 0, 2, 0x00, 0x30, {0x08, 0x0E, 0x0A, 0x09, 0x0B, 0x09}, 1, 0},
    {{79, 80}, 3, 8192, 0, 2, 0x00, 0x30, {0x08, 0x0E, 0x0A, 0x09, 0x0B, 0x09}, 1, 0},
    {{81}, 4, 512, 64, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0xC9, 0xCB, 0x00}, 1, 0},
    {{82}, 4, 512, 64, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0x89, 0x8B, 0x00}, 1, 0},
    {{84}, 4, 1024, 64, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0x89, 0x8B, 0x00}, 1, 0},
    {{85}, 4, 1024, 128, 1, 0x00, 0x34, {0x18, 0x17, 0x0A, 0xC9, 0xCB, 0x1F}, 0, 0},
    {{86}, 4, 2048, 256, 1, 0x00, 0x34, {0x18, 0x17, 0x0A, 0xC9, 0xCB, 0x1F}, 0, 0},
    {{87, 88, 89}, 4, 2048, 64, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0x88, 0x8A, 0x00}, 1, 0},
    {{90, 92}, 4, 4096, 128, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0x88, 0x8A, 0x00}, 1, 0},
    {{91, 93}, 4, 4096, 128, 1, 0xC0, 0x34, {0x08, 0x00, 0x64, 0xC9, 0xCB, 0x1F}, 0, 0},
    {{94, 96}, 4, 8192, 256, 1, 0x00, 0x30, {0x08, 0x00, 0x64, 0x88, 0x8A, 0x00}, 1, 0},
    {{95, 97}, 4, 8192, 256, 1, 0xC0, 0x34, {0x08, 0x00, 0x64, 0xC9, 0xCB, 0x1F}, 0, 0},
    {{98, 99}, 4, 4096, 256, 2, 0x00, 0x34, {0x18, 0x17, 0x0A, 0x09, 0x0B, 0x1F}, 0, 0},
};

// Has no chip sub, command or flag members, so those are expected at their defaults. The variant
// is what tells otherwise equal chips apart: indexes 106 and 107 share algorithm 5, size 8192, 256
// data cells, 7 configuration words and code 0xB0, but have variants 2 and 3.
struct Pic18Group {
    std::vector<int> idx;
    DWORD alg, prog;
    WORD data, cfg;
    BYTE code;
    int variant;
};

// PIC18 (families 5 and 6).
const std::vector<Pic18Group> kPic18 = {
    {{100, 102}, 6, 8192, 0, 4, 0x90, 0},    {{101, 103}, 6, 16384, 0, 4, 0x90, 0},
    {{104, 105}, 6, 16384, 0, 4, 0x90, 1},   {{106, 110}, 5, 8192, 256, 7, 0xB0, 2},
    {{107, 111}, 5, 8192, 256, 7, 0xB0, 3},  {{108, 112}, 5, 16384, 256, 7, 0xB0, 2},
    {{109, 113}, 5, 16384, 256, 7, 0xB0, 3}, {{114}, 5, 2048, 256, 7, 0xB0, 4},
    {{115}, 5, 4096, 256, 7, 0xB0, 5},       {{116}, 5, 2048, 256, 7, 0xB0, 6},
    {{117}, 5, 4096, 256, 7, 0xB0, 7},       {{118}, 5, 2048, 256, 7, 0xB0, 8},
    {{119}, 5, 4096, 256, 7, 0xB0, 9},       {{120}, 5, 16384, 1024, 7, 0xB4, 10},
    {{121}, 5, 32768, 1024, 7, 0xB4, 11},    {{122}, 5, 65536, 1024, 7, 0xB4, 12},
    {{123}, 5, 16384, 1024, 7, 0xB4, 13},    {{124}, 5, 32768, 1024, 7, 0xB4, 14},
    {{125}, 5, 65536, 1024, 7, 0xB4, 15},    {{126}, 5, 6144, 256, 7, 0xB0, 16},
    {{127}, 5, 12288, 256, 7, 0xB0, 17},     {{128}, 5, 6144, 256, 7, 0xB0, 18},
    {{129}, 5, 12288, 256, 7, 0xB0, 19},     {{130}, 5, 24576, 1024, 7, 0xB4, 20},
    {{131}, 5, 24576, 1024, 7, 0xB4, 21},
};

// For the memories, prog counts cells as the chip name does, and byteCells tells whether a cell is
// a byte. MKW 64x16 at index 157 has prog 64 and byteCells 0, while MKW 128x8 at index 158 has 128
// and 1. The size needs a DWORD, since the 131072 cells of the 128Kx8 chips do not fit in 16 bits.
// The three HCS entries have size 0.
struct EepromGroup {
    std::vector<int> idx;
    DWORD alg, prog;
    BYTE sub, code, busParam, busCode;
    DWORD byteCells;
};

// Serial EEPROMs and HCS (families 7 to 9).
const std::vector<EepromGroup> kEeproms = {
    {{132}, 7, 128, 0x00, 0x04, 0x33, 0x01, 1},   {{133}, 7, 128, 0x00, 0x00, 0x33, 0xA0, 1},
    {{134}, 7, 256, 0x00, 0x00, 0x33, 0xA0, 1},   {{135}, 7, 512, 0x00, 0x00, 0x33, 0xA0, 1},
    {{136}, 7, 1024, 0x00, 0x00, 0x33, 0xA0, 1},  {{137}, 7, 2048, 0x00, 0x00, 0x33, 0xA0, 1},
    {{138}, 7, 4096, 0x00, 0x00, 0x13, 0xA0, 1},  {{139}, 7, 8192, 0x00, 0x00, 0x13, 0xA0, 1},
    {{140}, 7, 16384, 0x00, 0x00, 0x13, 0xA0, 1}, {{141}, 7, 32768, 0x00, 0x00, 0x13, 0xA0, 1},
    {{142}, 9, 65536, 0x00, 0x00, 0x13, 0xA0, 1}, {{143}, 9, 131072, 0x20, 0x00, 0x13, 0xA0, 1},
    {{144}, 9, 64, 0x00, 0x00, 0x35, 0x00, 1},    {{145}, 9, 128, 0x00, 0x00, 0x35, 0x00, 1},
    {{146}, 9, 256, 0x00, 0x00, 0x35, 0x00, 1},   {{147}, 9, 512, 0x00, 0x00, 0x35, 0x00, 1},
    {{148}, 9, 1024, 0x00, 0x00, 0x15, 0x00, 1},  {{149}, 9, 2048, 0x00, 0x00, 0x15, 0x00, 1},
    {{150}, 9, 4096, 0x00, 0x00, 0x15, 0x00, 1},  {{151}, 9, 8192, 0x00, 0x00, 0x15, 0x00, 1},
    {{152}, 9, 16384, 0x00, 0x00, 0x15, 0x00, 1}, {{153}, 9, 32768, 0x00, 0x00, 0x15, 0x00, 1},
    {{154}, 9, 65536, 0x00, 0x00, 0x15, 0x00, 1}, {{155}, 9, 131072, 0x20, 0x00, 0x15, 0x00, 1},
    {{156}, 8, 16, 0x00, 0x04, 0x09, 0xA5, 0},    {{157}, 8, 64, 0x00, 0x04, 0x09, 0xA5, 0},
    {{158}, 8, 128, 0x00, 0x04, 0x19, 0x86, 1},   {{159}, 8, 128, 0x00, 0x04, 0x09, 0xA7, 0},
    {{160}, 8, 256, 0x00, 0x04, 0x19, 0x87, 1},   {{161}, 8, 256, 0x00, 0x04, 0x09, 0xA7, 0},
    {{162}, 8, 512, 0x00, 0x04, 0x19, 0x88, 1},   {{163}, 8, 512, 0x00, 0x04, 0x09, 0xE9, 0},
    {{164}, 8, 1024, 0x00, 0x04, 0x19, 0xCA, 1},  {{165}, 8, 1024, 0x00, 0x04, 0x09, 0xEA, 0},
    {{166}, 8, 2048, 0x00, 0x04, 0x19, 0xCB, 1},  {{167, 168, 169}, 8, 0, 0x00, 0x00, 0x00, 0x00, 0},
};

// The transcription expanded to one entry per index; every index must be given exactly once.
std::array<std::optional<Expected>, kChipCount> ExpandTranscription() {
    // Starts with every entry empty, which is how a duplicate index and an index left out can both
    // be noticed.
    std::array<std::optional<Expected>, kChipCount> rows;
    // Stores one entry and records a failure for a bad or repeated index. The expectations do not
    // stop the run: a repeated index is reported and the later group overwrites the earlier, while
    // an index out of range ends in the exception thrown by at(), so nothing is written outside
    // the array.
    auto put = [&](int i, const Expected& e) {
        EXPECT_TRUE(i >= 0 && i < kChipCount) << i;
        EXPECT_FALSE(rows.at(i).has_value()) << "index " << i << " transcribed twice";
        rows.at(i) = e;
    };
    for (const PicGroup& g : kPic16)
        for (int i : g.idx) {
            // A new Expected for each index, so that fields the group does not set hold their
            // defaults and nothing carries over from the chip before.
            Expected e;
            e.nAlgorithm = g.alg, e.nProgSize = g.prog, e.nDataSize = g.data, e.nCfgCount = g.cfg;
            e.bySub = g.sub, e.byCode = g.code, e.cmds = g.cmds, e.bOldFw = g.oldFw,
            e.bChipErase = g.chipErase;
            put(i, e);
        }
    for (const Pic18Group& g : kPic18)
        for (int i : g.idx) {
            Expected e;
            e.nAlgorithm = g.alg, e.nProgSize = g.prog, e.nDataSize = g.data, e.nCfgCount = g.cfg;
            // The variant is set only in this loop; entries from the other two groups keep -1.
            e.byCode = g.code, e.nVariant = g.variant;
            put(i, e);
        }
    for (const EepromGroup& g : kEeproms)
        for (int i : g.idx) {
            Expected e;
            // The data size stays 0 and the configuration count stays 1 for these chips, the HCS
            // entries included, because the group has no member for either.
            e.nAlgorithm = g.alg, e.nProgSize = g.prog, e.bySub = g.sub, e.byCode = g.code;
            e.byBusParam = g.busParam, e.byBusCode = g.busCode, e.bByteCells = g.byteCells;
            put(i, e);
        }
    // Runs after all three tables have been expanded, since an index may come from any of them. A
    // chip added to the catalogue but to no group is reported here.
    for (int i = 0; i < kChipCount; ++i)
        EXPECT_TRUE(rows[i].has_value()) << "index " << i << " not transcribed";
    return rows;
}

// Fills every profile field with a value no row has, so a field that SelectChip forgets shows.
void Dirty(CZelkorDlg& dlg) {
    CChipRow& c = dlg.m_chip;
    c.pszName = "dirty";
    c.nAlgorithm = 77, c.nProgSize = 0xDEAD, c.nDataSize = 0xBEEF;
    c.nIdCount = 99, c.nCfgCount = 99;
    c.byChipSub = c.byChipCode = c.byBusParam = c.byBusCode = 0xEE;
    c.bByteCells = c.bOldFirmwareOk = c.bChipEraseOk = 7;
    c.cmdBeginProg = c.cmdEndProg = c.cmdProgAux = 0xEE;
    c.cmdErasePM = c.cmdEraseDM = c.cmdEraseChip = 0xEE;
    // SelectChipFillsTheWholeProfileOfEveryRow expects this same 555 for chips without a variant,
    // so the two numbers must change together.
    c.nPic18Variant = 555;
}

} // namespace

TEST(ChipCatalogue, NamesAreTheComboItemsInOrder) {
    // The comparison is exact, case and blanks included: index 33 must read "PIC16C63A " with its
    // trailing blank, which only FindChipByName ignores.
    for (int i = 0; i < kChipCount; ++i)
        EXPECT_STREQ(ChipRow(i).pszName, kNames[i]) << "index " << i;
}

// Reads the table through ChipRow without a dialog, so a failure here points at a catalogue value
// or its transcription, and one in the SelectChip test alone points at the copying. The ID count
// is not compared here but in that other test.
TEST(ChipCatalogue, EveryRowMatchesTheTranscription) {
    const auto rows = ExpandTranscription();
    for (int i = 0; i < kChipCount; ++i) {
        // A missing index has already been reported by ExpandTranscription; skipping it avoids
        // reading an empty optional.
        if (!rows[i])
            continue;
        const Expected& e = *rows[i];
        const CChipRow& r = ChipRow(i);
        // The expectations below name only fields, so the trace is what tells which chip failed.
        SCOPED_TRACE(testing::Message() << "index " << i << " " << kNames[i]);
        EXPECT_EQ(r.nAlgorithm, e.nAlgorithm);
        EXPECT_EQ(r.nProgSize, e.nProgSize);
        EXPECT_EQ(r.nDataSize, e.nDataSize);
        EXPECT_EQ(r.nCfgCount, e.nCfgCount);
        EXPECT_EQ(r.byChipSub, e.bySub);
        EXPECT_EQ(r.byChipCode, e.byCode);
        EXPECT_EQ(r.byBusParam, e.byBusParam);
        EXPECT_EQ(r.byBusCode, e.byBusCode);
        EXPECT_EQ(r.bByteCells, e.bByteCells);
        // Collected in the order of PicGroup::cmds: begin, end, aux, erase PM, erase DM, erase
        // chip. Another order would compare one command with a different one.
        const std::array<BYTE, 6> cmds{r.cmdBeginProg, r.cmdEndProg, r.cmdProgAux,
                                       r.cmdErasePM,   r.cmdEraseDM, r.cmdEraseChip};
        EXPECT_EQ(cmds, e.cmds);
        EXPECT_EQ(r.bOldFirmwareOk, e.bOldFw);
        EXPECT_EQ(r.bChipEraseOk, e.bChipErase);
        // In the table itself a chip without a variant holds -1; SelectChip does not carry that -1
        // into the dialog's profile.
        EXPECT_EQ(r.nPic18Variant, e.nVariant);
    }
}

// SelectChip after a chip with foreign values in every field gives exactly the transcribed profile.
TEST(ChipCatalogue, SelectChipFillsTheWholeProfileOfEveryRow) {
    const auto rows = ExpandTranscription();
    CScriptedHost host;
    // One dialog serves all chips, so each selection follows an earlier one. Without Dirty in
    // between, a field that SelectChip missed could pass on the value left by the chip before:
    // indexes 1 and 2 come from one group and differ in nothing but the name.
    CZelkorDlg dlg(&host);
    for (int i = 0; i < kChipCount; ++i) {
        if (!rows[i])
            continue;
        const Expected& e = *rows[i];
        SCOPED_TRACE(testing::Message() << "index " << i << " " << kNames[i]);
        Dirty(dlg);
        // SelectChip takes no argument and works from this member, so the index has to be set
        // before the call.
        dlg.m_nChipIndex = static_cast<WORD>(i);
        dlg.SelectChip();
        EXPECT_EQ(dlg.m_chip.nAlgorithm, e.nAlgorithm);
        EXPECT_EQ(dlg.m_chip.nProgSize, e.nProgSize);
        EXPECT_EQ(dlg.m_chip.nDataSize, e.nDataSize);
        // The same for every chip, serial EEPROMs and HCS included, which is why Expected has no
        // field for it.
        EXPECT_EQ(dlg.m_chip.nIdCount, 4);
        EXPECT_EQ(dlg.m_chip.nCfgCount, e.nCfgCount);
        EXPECT_EQ(dlg.m_chip.byChipSub, e.bySub);
        EXPECT_EQ(dlg.m_chip.byChipCode, e.byCode);
        EXPECT_EQ(dlg.m_chip.byBusParam, e.byBusParam);
        EXPECT_EQ(dlg.m_chip.byBusCode, e.byBusCode);
        EXPECT_EQ(dlg.m_chip.bByteCells, e.bByteCells);
        const std::array<BYTE, 6> cmds{dlg.m_chip.cmdBeginProg, dlg.m_chip.cmdEndProg,
                                       dlg.m_chip.cmdProgAux,   dlg.m_chip.cmdErasePM,
                                       dlg.m_chip.cmdEraseDM,   dlg.m_chip.cmdEraseChip};
        EXPECT_EQ(cmds, e.cmds);
        EXPECT_EQ(dlg.m_chip.bOldFirmwareOk, e.bOldFw);
        EXPECT_EQ(dlg.m_chip.bChipEraseOk, e.bChipErase);
        // Only PIC18 rows set the variant; the others leave it alone.
        EXPECT_EQ(dlg.m_chip.nPic18Variant, e.nVariant >= 0 ? e.nVariant : 555);
        EXPECT_STREQ(dlg.m_chip.pszName, kNames[i]);
    }
    // Checked once after the loop: no selection of a valid index may raise a message box.
    EXPECT_TRUE(host.m_boxes.empty());
}

TEST(ChipCatalogue, OutOfRangeIndexGivesAnEmptyRow) {
    // The index just below the table, the first one past its end, and the largest value a WORD
    // such as m_nChipIndex can hold. The row returned must have an empty name rather than a null
    // one, and algorithm 0, which no transcribed chip uses.
    for (int i : {-1, kChipCount, 0xFFFF}) {
        const CChipRow& r = ChipRow(i);
        EXPECT_STREQ(r.pszName, "") << i;
        EXPECT_EQ(r.nAlgorithm, 0u) << i;
        EXPECT_EQ(r.nProgSize, 0u) << i;
    }
}

// The chip indexes the other tests choose by are those of the chips they name.
TEST(ChipCatalogue, TestChipIndexesNameTheirChips) {
    const struct {
        int nIndex;
        const char* pszName;
    } chips[] = {{kPIC16C54C, "PIC16C54C"}, {kPIC12C508A, "PIC12C508A"}, {kPIC16C61, "PIC16C61"},
                 {kPIC12F675, "PIC12F675"}, {kPIC16F74, "PIC16F74"},     {kPIC16F747, "PIC16F747"},
                 {kPIC16F84A, "PIC16F84A"}, {kPIC16F877, "PIC16F877"},   {kPIC16F877A, "PIC16F877A"},
                 {kPIC18C452, "PIC18C452"}, {kPIC18F452, "PIC18F452"},   {kI2C1Kx8, "I2C 1Kx8"},
                 {kI2C2Kx8, "I2C 2Kx8"},    {kSPI64Kx8, "SPI 64Kx8"},    {kSPI128Kx8, "SPI 128Kx8"},
                 {kMKW1Kx16, "MKW 1Kx16"}};
    // The lookup goes by name, so a chip inserted into or moved within the catalogue shows up here
    // as a constant that no longer matches, before other tests quietly run on the wrong chip.
    for (const auto& c : chips)
        EXPECT_EQ(FindChipByName(c.pszName), c.nIndex) << c.pszName;
}

TEST(ChipCatalogue, FindChipByNameIgnoresCaseAndTrailingBlanks) {
    // The whole name has to match: "PIC16F84" gives 83 and not 84, and the mere beginning
    // "PIC16F8" gives -1. Trailing blanks are ignored on both sides, as the stored name at index
    // 33 ends in one and is still found without it. Blanks in front or inside count, so "
    // PIC16F84A" and "I2C128Kx8" are not found. An empty or all-blank name must give -1 as well.
    const struct {
        const char* pszName;
        int nIndex;
    } cases[] = {
        {"PIC16F84A", 84},  {"pic16f84a", 84},  {"PIC16F84", 83},     {"PIC16F84A  ", 84},
        {"PIC16C63A", 33},  {"pic16c63a ", 33}, {"PIC16C63A   ", 33}, {"i2c 128kx8", 143},
        {"hcs473**", 169},  {"rfpic12c509", 2}, {"PIC16F8", -1},      {" PIC16F84A", -1},
        {"PIC16F84AX", -1}, {"", -1},           {"   ", -1},          {"I2C128Kx8", -1},
    };
    // The quotes make leading and trailing blanks visible in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(FindChipByName(c.pszName), c.nIndex) << '"' << c.pszName << '"';
    // A null name is answered with -1, the same as an unknown one.
    EXPECT_EQ(FindChipByName(nullptr), -1);
}

TEST(ChipCatalogue, FamilyLabels) {
    // Indexed by algorithm number. Only 1 to 4 have a label of their own, so PIC16F84A with
    // algorithm 4 gives "FLASH". Numbers 5 to 9 are used by catalogue rows and still give "NONE",
    // as do 0 and 10, which lie just outside the range in use.
    const char* const labels[] = {"NONE", "PAR",  "SER1", "SER2", "FLASH", "NONE",
                                  "NONE", "NONE", "NONE", "NONE", "NONE"};
    // The bound must stay in step with the eleven labels, since labels[n] is read without a check.
    for (DWORD n = 0; n <= 10; ++n)
        EXPECT_STREQ(FamilyLabel(n), labels[n]) << n;
}
