#include "chips/Catalogue.h"

// Placeholder until the catalogue lands.
namespace {
const CChipRow kPlaceholder = {"PIC12C508A", 2, 512, 0, 1, 0x00, 0x12, 0, 0, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 1, 0, -1};
}

const CChipRow& ChipRow(int) { return kPlaceholder; }
const char* FamilyLabel(DWORD) { return "NONE"; }
int FindChipByName(const char*) { return -1; }
