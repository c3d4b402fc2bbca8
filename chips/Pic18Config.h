// PIC18 configuration facts shared by the host and the simulator: the factory values of the
// configuration bytes of each variant (the catalogue's nPic18Variant) and the implemented bits of
// the PIC18F configuration words.
#pragma once

#include "platform/Types.h"

#include <cstdint>

constexpr int kPic18VariantCount = 22;
constexpr int kPic18CVariants = 2; // variants 0 and 1 are PIC18C parts with eight bytes
constexpr int kPic18CfgBytes = 14; // configuration bytes of a PIC18F variant
constexpr int kPic18CfgWords = 7;  // the same as 16-bit words

// Factory bytes of a variant and their count (8 or 14) in *pnCount when given; nullptr for a
// number that is not a variant.
const BYTE* Pic18FactoryConfig(int nVariant, int* pnCount);
// Implemented bits of configuration word k (HEX address 0x300000 + 2k); 0xFFFF beyond the seventh.
WORD Pic18ConfigMask(uint32_t k);
