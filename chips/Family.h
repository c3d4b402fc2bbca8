// The chip families: the family code of the catalogue and the chip profile. The codes are those the
// stored rows and the profile hold (1 to 9). What a family has and how its memories are reached
// are its traits (chips/FamilyTraits.h), which the operations ask; the groups below name the codes
// for the catalogue's own checks.
#pragma once

#include "platform/Types.h"

enum EFamily : DWORD {
    kFamilyPic16C5x = 1,   // PIC16C5x (PAR)
    kFamilyPic12C5xx = 2,  // PIC12C5xx and PIC16C505 (SER1)
    kFamilyPic14Bit = 3,   // 14-bit PICs without data EEPROM (SER2)
    kFamilyPic14Flash = 4, // 14-bit flash PICs with data EEPROM (FLASH)
    kFamilyPic18F = 5,     // PIC18F
    kFamilyPic18C = 6,     // PIC18C
    kFamilyI2C = 7,        // I2C EEPROMs up to 32Kx8
    kFamilyMicrowire = 8,  // Microwire EEPROMs and the HCS entries
    kFamilySpi = 9,        // SPI EEPROMs and the I2C 64Kx8 and 128Kx8 parts (with a STATUS byte)
};

// PIC12, PIC14 and PIC16 parts (families 1 to 4).
constexpr bool IsPic16(DWORD nFamily) {
    return nFamily >= kFamilyPic16C5x && nFamily <= kFamilyPic14Flash;
}
// The 12-bit PICs (families 1 and 2).
constexpr bool IsPic12Bit(DWORD nFamily) {
    return nFamily == kFamilyPic16C5x || nFamily == kFamilyPic12C5xx;
}
// The 14-bit PICs (families 3 and 4).
constexpr bool IsPic14Bit(DWORD nFamily) {
    return nFamily == kFamilyPic14Bit || nFamily == kFamilyPic14Flash;
}
// PIC18F and PIC18C (families 5 and 6).
constexpr bool IsPic18(DWORD nFamily) {
    return nFamily == kFamilyPic18F || nFamily == kFamilyPic18C;
}
// Any PIC (families 1 to 6).
constexpr bool IsPic(DWORD nFamily) {
    return nFamily >= kFamilyPic16C5x && nFamily <= kFamilyPic18C;
}
// The serial EEPROMs and HCS entries (families 7 to 9).
constexpr bool IsSerialEeprom(DWORD nFamily) {
    return nFamily >= kFamilyI2C && nFamily <= kFamilySpi;
}
// The families with a data EEPROM (4 and 5).
constexpr bool HasDataEeprom(DWORD nFamily) {
    return nFamily == kFamilyPic14Flash || nFamily == kFamilyPic18F;
}
