/*
 * Holds the fixed table of supported chips and answers three questions about it: which row belongs
 * to an index, which index belongs to a name, and which label belongs to a family number. The
 * index is the key that ties these together: FindChipByName turns a name into one, ChipRow turns
 * it into the row, and the row's nAlgorithm is the number FamilyLabel expects. A failed search
 * gives -1, which ChipRow accepts and answers with an empty row, so the two can be chained. The
 * table is constant, so no set-up call is needed and the functions change no state here.
 */
#include "chips/Catalogue.h"

#include <cctype>
#include <cstring>

namespace {

// One row per chip index, in the order of the chip combo's list. A row names what differs from
// the defaults of CChipRow.
// clang-format off
constexpr CChipRow kChips[kChipCount] = {
    /*   0 */ {.pszName = "PIC12C508A", .nAlgorithm = 2, .nProgSize = 512, .byChipCode = 0x12, .bOldFirmwareOk = 1},
    /*   1 */ {.pszName = "PIC12C509A", .nAlgorithm = 2, .nProgSize = 1024, .byChipCode = 0x12, .bOldFirmwareOk = 1},
    /*   2 */ {.pszName = "rfPIC12C509", .nAlgorithm = 2, .nProgSize = 1024, .byChipCode = 0x12, .bOldFirmwareOk = 1},
    /*   3 */ {.pszName = "PIC12CE518", .nAlgorithm = 2, .nProgSize = 512, .byChipSub = 0x08, .byChipCode = 0x12, .bOldFirmwareOk = 1},
    /*   4 */ {.pszName = "PIC12CE519", .nAlgorithm = 2, .nProgSize = 1024, .byChipSub = 0x08, .byChipCode = 0x12, .bOldFirmwareOk = 1},
    /*   5 */ {.pszName = "PIC12C671", .nAlgorithm = 3, .nProgSize = 1024, .byChipSub = 0x08, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*   6 */ {.pszName = "PIC12C672", .nAlgorithm = 3, .nProgSize = 2048, .byChipSub = 0x08, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*   7 */ {.pszName = "PIC12CE673", .nAlgorithm = 3, .nProgSize = 1024, .byChipSub = 0x08, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*   8 */ {.pszName = "PIC12CE674", .nAlgorithm = 3, .nProgSize = 2048, .byChipSub = 0x08, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*   9 */ {.pszName = "PIC12F629", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipSub = 0x08, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x50, .cmdEraseChip = 0x49, .bOldFirmwareOk = 1},
    /*  10 */ {.pszName = "PIC12F675", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipSub = 0x08, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x50, .cmdEraseChip = 0x49, .bOldFirmwareOk = 1},
    /*  11 */ {.pszName = "rfPIC12F675", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipSub = 0x08, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x50, .cmdEraseChip = 0x49, .bOldFirmwareOk = 1},
    /*  12 */ {.pszName = "PIC14000", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  13 */ {.pszName = "PIC16C432", .nAlgorithm = 3, .nProgSize = 2048, .byChipSub = 0x08, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  14 */ {.pszName = "PIC16C433", .nAlgorithm = 3, .nProgSize = 2048, .byChipSub = 0x08, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  15 */ {.pszName = "PIC16C505", .nAlgorithm = 2, .nProgSize = 1024, .byChipCode = 0x12, .bOldFirmwareOk = 1},
    /*  16 */ {.pszName = "PIC16C54C", .nAlgorithm = 1, .nProgSize = 512, .byChipCode = 0x13},
    /*  17 */ {.pszName = "PIC16HV540", .nAlgorithm = 1, .nProgSize = 512, .byChipCode = 0x13},
    /*  18 */ {.pszName = "PIC16C55A", .nAlgorithm = 1, .nProgSize = 512, .byChipCode = 0x13},
    /*  19 */ {.pszName = "PIC16C554", .nAlgorithm = 3, .nProgSize = 512, .byChipCode = 0x10},
    /*  20 */ {.pszName = "PIC16C556", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10},
    /*  21 */ {.pszName = "PIC16C558", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10},
    /*  22 */ {.pszName = "PIC16C56A", .nAlgorithm = 1, .nProgSize = 1024, .byChipCode = 0x13},
    /*  23 */ {.pszName = "PIC16C57C", .nAlgorithm = 1, .nProgSize = 2048, .byChipCode = 0x13},
    /*  24 */ {.pszName = "PIC16C58B", .nAlgorithm = 1, .nProgSize = 2048, .byChipCode = 0x13},
    /*  25 */ {.pszName = "PIC16C61", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  26 */ {.pszName = "PIC16C62B", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  27 */ {.pszName = "PIC16C620A", .nAlgorithm = 3, .nProgSize = 512, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  28 */ {.pszName = "PIC16C621A", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  29 */ {.pszName = "PIC16C622A", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  30 */ {.pszName = "PIC16CE623", .nAlgorithm = 3, .nProgSize = 512, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  31 */ {.pszName = "PIC16CE624", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  32 */ {.pszName = "PIC16CE625", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  33 */ {.pszName = "PIC16C63A ", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  34 */ {.pszName = "PIC16C64A", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  35 */ {.pszName = "PIC16C642", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  36 */ {.pszName = "PIC16C65B", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  37 */ {.pszName = "PIC16C66", .nAlgorithm = 3, .nProgSize = 8192, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  38 */ {.pszName = "PIC16C662", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  39 */ {.pszName = "PIC16C67", .nAlgorithm = 3, .nProgSize = 8192, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  40 */ {.pszName = "PIC16C71", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  41 */ {.pszName = "PIC16C710", .nAlgorithm = 3, .nProgSize = 512, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  42 */ {.pszName = "PIC16C711", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  43 */ {.pszName = "PIC16C712", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  44 */ {.pszName = "PIC16C715", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  45 */ {.pszName = "PIC16C716", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  46 */ {.pszName = "PIC16C717", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  47 */ {.pszName = "PIC16C72A", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  48 */ {.pszName = "PIC16C73B", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  49 */ {.pszName = "PIC16C74B", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  50 */ {.pszName = "PIC16C745", .nAlgorithm = 3, .nProgSize = 8192, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  51 */ {.pszName = "PIC16C76", .nAlgorithm = 3, .nProgSize = 8192, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  52 */ {.pszName = "PIC16C765", .nAlgorithm = 3, .nProgSize = 8192, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  53 */ {.pszName = "PIC16C77", .nAlgorithm = 3, .nProgSize = 8192, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  54 */ {.pszName = "PIC16C770", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  55 */ {.pszName = "PIC16C771", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  56 */ {.pszName = "PIC16C773", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  57 */ {.pszName = "PIC16C774", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  58 */ {.pszName = "PIC16C781", .nAlgorithm = 3, .nProgSize = 1024, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  59 */ {.pszName = "PIC16C782", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  60 */ {.pszName = "PIC16C84", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  61 */ {.pszName = "PIC16C923", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  62 */ {.pszName = "PIC16C924", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  63 */ {.pszName = "PIC16C925", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  64 */ {.pszName = "PIC16C926", .nAlgorithm = 3, .nProgSize = 8192, .byChipCode = 0x10, .bOldFirmwareOk = 1},
    /*  65 */ {.pszName = "PIC16F627", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x89, .cmdEraseDM = 0x8B, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  66 */ {.pszName = "PIC16F627A", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x50, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1},
    /*  67 */ {.pszName = "PIC16F628", .nAlgorithm = 4, .nProgSize = 2048, .nDataSize = 128, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x89, .cmdEraseDM = 0x8B, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  68 */ {.pszName = "PIC16F628A", .nAlgorithm = 4, .nProgSize = 2048, .nDataSize = 128, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x50, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1},
    /*  69 */ {.pszName = "PIC16F630", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipSub = 0x08, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x3C, .cmdEraseChip = 0x49, .bOldFirmwareOk = 1},
    /*  70 */ {.pszName = "PIC16F648A", .nAlgorithm = 4, .nProgSize = 4096, .nDataSize = 256, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x50, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1},
    /*  71 */ {.pszName = "PIC16F676", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipSub = 0x08, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x3C, .cmdEraseChip = 0x49, .bOldFirmwareOk = 1},
    /*  72 */ {.pszName = "PIC16F72", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1, .bChipEraseOk = 1},
    /*  73 */ {.pszName = "PIC16F73", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1, .bChipEraseOk = 1},
    /*  74 */ {.pszName = "PIC16F74", .nAlgorithm = 3, .nProgSize = 2048, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1, .bChipEraseOk = 1},
    /*  75 */ {.pszName = "PIC16F76", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1, .bChipEraseOk = 1},
    /*  76 */ {.pszName = "PIC16F77", .nAlgorithm = 3, .nProgSize = 4096, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1, .bChipEraseOk = 1},
    /*  77 */ {.pszName = "PIC16F737", .nAlgorithm = 3, .nProgSize = 4096, .nCfgCount = 2, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1},
    /*  78 */ {.pszName = "PIC16F747", .nAlgorithm = 3, .nProgSize = 4096, .nCfgCount = 2, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1},
    /*  79 */ {.pszName = "PIC16F767", .nAlgorithm = 3, .nProgSize = 8192, .nCfgCount = 2, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1},
    /*  80 */ {.pszName = "PIC16F777", .nAlgorithm = 3, .nProgSize = 8192, .nCfgCount = 2, .byChipCode = 0x30, .cmdProgAux = 0x0A, .cmdEraseChip = 0x09, .bOldFirmwareOk = 1},
    /*  81 */ {.pszName = "PIC16F83", .nAlgorithm = 4, .nProgSize = 512, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  82 */ {.pszName = "PIC16F83A", .nAlgorithm = 4, .nProgSize = 512, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x89, .cmdEraseDM = 0x8B, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  83 */ {.pszName = "PIC16F84", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  84 */ {.pszName = "PIC16F84A", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x89, .cmdEraseDM = 0x8B, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  85 */ {.pszName = "PIC16F818", .nAlgorithm = 4, .nProgSize = 1024, .nDataSize = 128, .byChipCode = 0x34, .cmdBeginProg = 0x18, .cmdEndProg = 0x17, .cmdProgAux = 0x0A, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB},
    /*  86 */ {.pszName = "PIC16F819", .nAlgorithm = 4, .nProgSize = 2048, .nDataSize = 256, .byChipCode = 0x34, .cmdBeginProg = 0x18, .cmdEndProg = 0x17, .cmdProgAux = 0x0A, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB},
    /*  87 */ {.pszName = "PIC16F870", .nAlgorithm = 4, .nProgSize = 2048, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x88, .cmdEraseDM = 0x8A, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  88 */ {.pszName = "PIC16F871", .nAlgorithm = 4, .nProgSize = 2048, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x88, .cmdEraseDM = 0x8A, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  89 */ {.pszName = "PIC16F872", .nAlgorithm = 4, .nProgSize = 2048, .nDataSize = 64, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x88, .cmdEraseDM = 0x8A, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  90 */ {.pszName = "PIC16F873", .nAlgorithm = 4, .nProgSize = 4096, .nDataSize = 128, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x88, .cmdEraseDM = 0x8A, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  91 */ {.pszName = "PIC16F873A", .nAlgorithm = 4, .nProgSize = 4096, .nDataSize = 128, .byChipSub = 0xC0, .byChipCode = 0x34, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB},
    /*  92 */ {.pszName = "PIC16F874", .nAlgorithm = 4, .nProgSize = 4096, .nDataSize = 128, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x88, .cmdEraseDM = 0x8A, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  93 */ {.pszName = "PIC16F874A", .nAlgorithm = 4, .nProgSize = 4096, .nDataSize = 128, .byChipSub = 0xC0, .byChipCode = 0x34, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB},
    /*  94 */ {.pszName = "PIC16F876", .nAlgorithm = 4, .nProgSize = 8192, .nDataSize = 256, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x88, .cmdEraseDM = 0x8A, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  95 */ {.pszName = "PIC16F876A", .nAlgorithm = 4, .nProgSize = 8192, .nDataSize = 256, .byChipSub = 0xC0, .byChipCode = 0x34, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB},
    /*  96 */ {.pszName = "PIC16F877", .nAlgorithm = 4, .nProgSize = 8192, .nDataSize = 256, .byChipCode = 0x30, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0x88, .cmdEraseDM = 0x8A, .cmdEraseChip = 0x00, .bOldFirmwareOk = 1},
    /*  97 */ {.pszName = "PIC16F877A", .nAlgorithm = 4, .nProgSize = 8192, .nDataSize = 256, .byChipSub = 0xC0, .byChipCode = 0x34, .cmdEndProg = 0x00, .cmdProgAux = 0x64, .cmdErasePM = 0xC9, .cmdEraseDM = 0xCB},
    /*  98 */ {.pszName = "PIC16F88", .nAlgorithm = 4, .nProgSize = 4096, .nDataSize = 256, .nCfgCount = 2, .byChipCode = 0x34, .cmdBeginProg = 0x18, .cmdEndProg = 0x17, .cmdProgAux = 0x0A},
    /*  99 */ {.pszName = "PIC16F89", .nAlgorithm = 4, .nProgSize = 4096, .nDataSize = 256, .nCfgCount = 2, .byChipCode = 0x34, .cmdBeginProg = 0x18, .cmdEndProg = 0x17, .cmdProgAux = 0x0A},
    /* 100 */ {.pszName = "PIC18C242", .nAlgorithm = 6, .nProgSize = 8192, .nCfgCount = 4, .byChipCode = 0x90, .nPic18Variant = 0},
    /* 101 */ {.pszName = "PIC18C252", .nAlgorithm = 6, .nProgSize = 16384, .nCfgCount = 4, .byChipCode = 0x90, .nPic18Variant = 0},
    /* 102 */ {.pszName = "PIC18C442", .nAlgorithm = 6, .nProgSize = 8192, .nCfgCount = 4, .byChipCode = 0x90, .nPic18Variant = 0},
    /* 103 */ {.pszName = "PIC18C452", .nAlgorithm = 6, .nProgSize = 16384, .nCfgCount = 4, .byChipCode = 0x90, .nPic18Variant = 0},
    /* 104 */ {.pszName = "PIC18C658", .nAlgorithm = 6, .nProgSize = 16384, .nCfgCount = 4, .byChipCode = 0x90, .nPic18Variant = 1},
    /* 105 */ {.pszName = "PIC18C858", .nAlgorithm = 6, .nProgSize = 16384, .nCfgCount = 4, .byChipCode = 0x90, .nPic18Variant = 1},
    /* 106 */ {.pszName = "PIC18F242", .nAlgorithm = 5, .nProgSize = 8192, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 2},
    /* 107 */ {.pszName = "PIC18F248", .nAlgorithm = 5, .nProgSize = 8192, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 3},
    /* 108 */ {.pszName = "PIC18F252", .nAlgorithm = 5, .nProgSize = 16384, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 2},
    /* 109 */ {.pszName = "PIC18F258", .nAlgorithm = 5, .nProgSize = 16384, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 3},
    /* 110 */ {.pszName = "PIC18F442", .nAlgorithm = 5, .nProgSize = 8192, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 2},
    /* 111 */ {.pszName = "PIC18F448", .nAlgorithm = 5, .nProgSize = 8192, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 3},
    /* 112 */ {.pszName = "PIC18F452", .nAlgorithm = 5, .nProgSize = 16384, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 2},
    /* 113 */ {.pszName = "PIC18F458", .nAlgorithm = 5, .nProgSize = 16384, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 3},
    /* 114 */ {.pszName = "PIC18F1220", .nAlgorithm = 5, .nProgSize = 2048, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 4},
    /* 115 */ {.pszName = "PIC18F1320", .nAlgorithm = 5, .nProgSize = 4096, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 5},
    /* 116 */ {.pszName = "PIC18F2220", .nAlgorithm = 5, .nProgSize = 2048, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 6},
    /* 117 */ {.pszName = "PIC18F2320", .nAlgorithm = 5, .nProgSize = 4096, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 7},
    /* 118 */ {.pszName = "PIC18F4220", .nAlgorithm = 5, .nProgSize = 2048, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 8},
    /* 119 */ {.pszName = "PIC18F4320", .nAlgorithm = 5, .nProgSize = 4096, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 9},
    /* 120 */ {.pszName = "PIC18F6520", .nAlgorithm = 5, .nProgSize = 16384, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 10},
    /* 121 */ {.pszName = "PIC18F6620", .nAlgorithm = 5, .nProgSize = 32768, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 11},
    /* 122 */ {.pszName = "PIC18F6720", .nAlgorithm = 5, .nProgSize = 65536, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 12},
    /* 123 */ {.pszName = "PIC18F8520", .nAlgorithm = 5, .nProgSize = 16384, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 13},
    /* 124 */ {.pszName = "PIC18F8620", .nAlgorithm = 5, .nProgSize = 32768, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 14},
    /* 125 */ {.pszName = "PIC18F8720", .nAlgorithm = 5, .nProgSize = 65536, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 15},
    /* 126 */ {.pszName = "PIC18F2439", .nAlgorithm = 5, .nProgSize = 6144, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 16},
    /* 127 */ {.pszName = "PIC18F2539", .nAlgorithm = 5, .nProgSize = 12288, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 17},
    /* 128 */ {.pszName = "PIC18F4439", .nAlgorithm = 5, .nProgSize = 6144, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 18},
    /* 129 */ {.pszName = "PIC18F4539", .nAlgorithm = 5, .nProgSize = 12288, .nDataSize = 256, .nCfgCount = 7, .byChipCode = 0xB0, .nPic18Variant = 19},
    /* 130 */ {.pszName = "PIC18F6585", .nAlgorithm = 5, .nProgSize = 24576, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 20},
    /* 131 */ {.pszName = "PIC18F8585", .nAlgorithm = 5, .nProgSize = 24576, .nDataSize = 1024, .nCfgCount = 7, .byChipCode = 0xB4, .nPic18Variant = 21},
    /* 132 */ {.pszName = "AT24C01", .nAlgorithm = 7, .nProgSize = 128, .byChipCode = 0x04, .byBusParam = 0x33, .byBusCode = 0x01, .bByteCells = 1},
    /* 133 */ {.pszName = "24C01A", .nAlgorithm = 7, .nProgSize = 128, .byBusParam = 0x33, .byBusCode = 0xA0, .bByteCells = 1},
    /* 134 */ {.pszName = "I2C 256x8", .nAlgorithm = 7, .nProgSize = 256, .byBusParam = 0x33, .byBusCode = 0xA0, .bByteCells = 1},
    /* 135 */ {.pszName = "I2C 512x8", .nAlgorithm = 7, .nProgSize = 512, .byBusParam = 0x33, .byBusCode = 0xA0, .bByteCells = 1},
    /* 136 */ {.pszName = "I2C 1Kx8", .nAlgorithm = 7, .nProgSize = 1024, .byBusParam = 0x33, .byBusCode = 0xA0, .bByteCells = 1},
    /* 137 */ {.pszName = "I2C 2Kx8", .nAlgorithm = 7, .nProgSize = 2048, .byBusParam = 0x33, .byBusCode = 0xA0, .bByteCells = 1},
    /* 138 */ {.pszName = "I2C 4Kx8", .nAlgorithm = 7, .nProgSize = 4096, .byBusParam = 0x13, .byBusCode = 0xA0, .bByteCells = 1},
    /* 139 */ {.pszName = "I2C 8Kx8", .nAlgorithm = 7, .nProgSize = 8192, .byBusParam = 0x13, .byBusCode = 0xA0, .bByteCells = 1},
    /* 140 */ {.pszName = "I2C 16Kx8", .nAlgorithm = 7, .nProgSize = 16384, .byBusParam = 0x13, .byBusCode = 0xA0, .bByteCells = 1},
    /* 141 */ {.pszName = "I2C 32Kx8", .nAlgorithm = 7, .nProgSize = 32768, .byBusParam = 0x13, .byBusCode = 0xA0, .bByteCells = 1},
    /* 142 */ {.pszName = "I2C 64Kx8", .nAlgorithm = 9, .nProgSize = 65536, .byBusParam = 0x13, .byBusCode = 0xA0, .bByteCells = 1},
    /* 143 */ {.pszName = "I2C 128Kx8", .nAlgorithm = 9, .nProgSize = 131072, .byChipSub = 0x20, .byBusParam = 0x13, .byBusCode = 0xA0, .bByteCells = 1},
    /* 144 */ {.pszName = "SPI 64x8", .nAlgorithm = 9, .nProgSize = 64, .byBusParam = 0x35, .bByteCells = 1},
    /* 145 */ {.pszName = "SPI 128x8", .nAlgorithm = 9, .nProgSize = 128, .byBusParam = 0x35, .bByteCells = 1},
    /* 146 */ {.pszName = "SPI 256x8", .nAlgorithm = 9, .nProgSize = 256, .byBusParam = 0x35, .bByteCells = 1},
    /* 147 */ {.pszName = "SPI 512x8", .nAlgorithm = 9, .nProgSize = 512, .byBusParam = 0x35, .bByteCells = 1},
    /* 148 */ {.pszName = "SPI 1Kx8", .nAlgorithm = 9, .nProgSize = 1024, .byBusParam = 0x15, .bByteCells = 1},
    /* 149 */ {.pszName = "SPI 2Kx8", .nAlgorithm = 9, .nProgSize = 2048, .byBusParam = 0x15, .bByteCells = 1},
    /* 150 */ {.pszName = "SPI 4Kx8", .nAlgorithm = 9, .nProgSize = 4096, .byBusParam = 0x15, .bByteCells = 1},
    /* 151 */ {.pszName = "SPI 8Kx8", .nAlgorithm = 9, .nProgSize = 8192, .byBusParam = 0x15, .bByteCells = 1},
    /* 152 */ {.pszName = "SPI 16Kx8", .nAlgorithm = 9, .nProgSize = 16384, .byBusParam = 0x15, .bByteCells = 1},
    /* 153 */ {.pszName = "SPI 32Kx8", .nAlgorithm = 9, .nProgSize = 32768, .byBusParam = 0x15, .bByteCells = 1},
    /* 154 */ {.pszName = "SPI 64Kx8", .nAlgorithm = 9, .nProgSize = 65536, .byBusParam = 0x15, .bByteCells = 1},
    /* 155 */ {.pszName = "SPI 128Kx8", .nAlgorithm = 9, .nProgSize = 131072, .byChipSub = 0x20, .byBusParam = 0x15, .bByteCells = 1},
    /* 156 */ {.pszName = "MKW 16x16", .nAlgorithm = 8, .nProgSize = 16, .byChipCode = 0x04, .byBusParam = 0x09, .byBusCode = 0xA5},
    /* 157 */ {.pszName = "MKW 64x16", .nAlgorithm = 8, .nProgSize = 64, .byChipCode = 0x04, .byBusParam = 0x09, .byBusCode = 0xA5},
    /* 158 */ {.pszName = "MKW 128x8", .nAlgorithm = 8, .nProgSize = 128, .byChipCode = 0x04, .byBusParam = 0x19, .byBusCode = 0x86, .bByteCells = 1},
    /* 159 */ {.pszName = "MKW 128x16", .nAlgorithm = 8, .nProgSize = 128, .byChipCode = 0x04, .byBusParam = 0x09, .byBusCode = 0xA7},
    /* 160 */ {.pszName = "MKW 256x8", .nAlgorithm = 8, .nProgSize = 256, .byChipCode = 0x04, .byBusParam = 0x19, .byBusCode = 0x87, .bByteCells = 1},
    /* 161 */ {.pszName = "MKW 256x16", .nAlgorithm = 8, .nProgSize = 256, .byChipCode = 0x04, .byBusParam = 0x09, .byBusCode = 0xA7},
    /* 162 */ {.pszName = "MKW 512x8", .nAlgorithm = 8, .nProgSize = 512, .byChipCode = 0x04, .byBusParam = 0x19, .byBusCode = 0x88, .bByteCells = 1},
    /* 163 */ {.pszName = "MKW 512x16", .nAlgorithm = 8, .nProgSize = 512, .byChipCode = 0x04, .byBusParam = 0x09, .byBusCode = 0xE9},
    /* 164 */ {.pszName = "MKW 1Kx8", .nAlgorithm = 8, .nProgSize = 1024, .byChipCode = 0x04, .byBusParam = 0x19, .byBusCode = 0xCA, .bByteCells = 1},
    /* 165 */ {.pszName = "MKW 1Kx16", .nAlgorithm = 8, .nProgSize = 1024, .byChipCode = 0x04, .byBusParam = 0x09, .byBusCode = 0xEA},
    /* 166 */ {.pszName = "MKW 2Kx8", .nAlgorithm = 8, .nProgSize = 2048, .byChipCode = 0x04, .byBusParam = 0x19, .byBusCode = 0xCB, .bByteCells = 1},
    /* 167 */ {.pszName = "HCS365**", .nAlgorithm = 8},
    /* 168 */ {.pszName = "HCS370**", .nAlgorithm = 8},
    /* 169 */ {.pszName = "HCS473**", .nAlgorithm = 8},
};
// clang-format on

// Returned for an index outside the catalogue: no family, no memory, the default command codes.
constexpr CChipRow kNoChip{};

// Length of a name without its trailing blanks.
size_t TrimmedLength(const char* psz) {
    // Starts from the full length and walks back from the end, so blanks inside a name still
    // count: "SPI 128Kx8" stays at 10. The text must be a real zero-terminated string, because
    // strlen accepts no null pointer; FindChipByName rejects a null name before it gets here, and
    // each listed row sets its pszName.
    size_t n = std::strlen(psz);
    // The test of n has to stand first. For an empty or all-blank string n reaches 0, and as
    // size_t is unsigned, n - 1 would then wrap to a huge index and read far outside the string.
    // Only the space character is dropped; a tab or a line end at the end of the name stays part
    // of it.
    while (n > 0 && psz[n - 1] == ' ')
        --n;
    // For "PIC16C63A ", the one row stored with a trailing blank, strlen gives 10, the blank at
    // position 9 is dropped, and the 'A' at position 8 ends the loop, so the result is 9. The
    // string itself is not shortened: a caller must use this length and not rely on the
    // terminator.
    return n;
}

} // namespace

// Gives the row for a chip index and accepts any int, so callers need no range check of their own.
// An index is simply the position in kChips, the number in the comment beside each row. Inserting
// or moving a row therefore changes what every later index means, both here and in the chip combo,
// whose list has to keep the same order.
const CChipRow& ChipRow(int nIndex) {
    // The index is signed, so both ends need a test. The lower one catches the -1 that
    // FindChipByName returns for an unknown name, which would otherwise read before the table. The
    // upper one uses >= because the last valid index is kChipCount - 1. A caller that must tell a
    // real chip from a missing one has to check the index itself, since no error is reported.
    if (nIndex < 0 || nIndex >= kChipCount)
        return kNoChip;
    // The reference points into the constant table itself, not to a copy. It stays valid for the
    // whole run, so a caller may keep it or its address, and there is nothing to free. The
    // fallback row has the same lifetime.
    return kChips[nIndex];
}

// Takes the family number found in a row's nAlgorithm, not a chip index. Both are plain integers,
// so the compiler will not notice a mix-up: for PIC16F84A the index is 84, but the number to pass
// here is 4. Many chips share one family and so one label; for example, the I2C rows from 128x8 up
// to 32Kx8 use 7, while the I2C 64Kx8 row uses 9, as the SPI rows do.
const char* FamilyLabel(DWORD nAlgorithm) {
    // No range check is made here; how a number outside the known families is answered is decided
    // by FamilyTraits alone. The label pointer is passed on as it stands, without a copy. Keeping
    // the labels in the traits means that a new family needs no change in this function.
    return FamilyTraits(nAlgorithm).pszLabel;
}

// Finds the index of a chip by its whole name, ignoring case and trailing blanks on either side,
// so "pic16c63a" finds row 33 although the table holds "PIC16C63A ". Everything else must agree:
// leading and inner blanks count, and the asterisks in names such as "HCS365**" are ordinary
// characters, not wildcards, so "HCS365" finds nothing. The result can go straight to ChipRow, but
// a caller that wants to report an unknown name must test for a negative value first.
int FindChipByName(const char* pszName) {
    // This has to come before the length is taken, as strlen may not be given a null pointer. A
    // null name gives the same result as an unknown one, so the caller cannot tell the two apart.
    if (pszName == nullptr)
        return -1;
    // Measured once, before the loop, because it is the same for every row. Blanks that pad the
    // caller's text are left out: "PIC16F84A  " has 11 characters but is searched for as 9. An
    // empty or all-blank name gives 0, which equals the length of no listed name, so such a search
    // ends with -1.
    const size_t nWanted = TrimmedLength(pszName);
    // A plain scan from index 0 that stops at the first match. The table is ordered for the combo,
    // not strictly by name (PIC18F2439 comes after PIC18F8720), so a binary search would not work
    // on it. The listed names all differ even when case is ignored; if a new row repeated an
    // earlier name, the search would never reach it.
    for (int i = 0; i < kChipCount; ++i) {
        // This is the name exactly as stored, possibly with a trailing blank, so its length too
        // has to be taken with TrimmedLength. A direct string comparison would miss row 33 for a
        // caller who types the name without the blank. A new row must set pszName, since the
        // pointer is read here without a null test.
        const char* pszChip = kChips[i].pszName;
        // Equal lengths are required for two reasons. They keep a shorter name from matching the
        // start of a longer one: without this test "PIC16C62" would be taken for row 26,
        // "PIC16C62B". They also make the single bound nWanted valid for both strings in the
        // character loop below, so neither is read past its end.
        if (TrimmedLength(pszChip) != nWanted)
            continue;
        // Counts the leading characters that agree in this row. It must start at 0 for each row; a
        // count carried over from the row before would skip characters that were never compared
        // with this name. It is declared outside the inner loop because its final value decides
        // the match.
        size_t n = 0;
        // The bound is tested before the characters are read, and it also keeps trailing blanks
        // out of the comparison. The casts to unsigned char are needed because tolower is defined
        // only for EOF and values that fit an unsigned char: where char is signed, a non-ASCII
        // byte in the caller's text, such as a Cyrillic letter typed by mistake, would be passed
        // as a negative number. Both sides are lowered, so neither the table nor the caller has to
        // keep to one case.
        while (n < nWanted && std::tolower(static_cast<unsigned char>(pszChip[n])) ==
                                  std::tolower(static_cast<unsigned char>(pszName[n])))
            ++n;
        // The loop ends either at the first difference or after the last character, and only the
        // second case leaves n equal to nWanted. For "pic16f84", row 81 "PIC16F83" stops at n = 7
        // of 8 and the scan goes on; row 82 "PIC16F83A" is passed over by its length; row 83
        // "PIC16F84" reaches 8, and 83 is returned.
        if (n == nWanted)
            return i;
    }
    // No row matched. -1 can never be a table position, whereas 0 is a real chip, PIC12C508A, so
    // callers must test for a value below 0 and not for zero. The read benchmark does this for
    // names on its command line: it prints the unknown name and exits with code 2.
    return -1;
}
