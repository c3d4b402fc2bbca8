// Puts a catalogue chip into a CZelkorDlg's profile for tests that are about other things.
#pragma once

class CZelkorDlg;

// Sets m_nChipIndex and fills the profile from the catalogue through SelectChip.
void UseChip(CZelkorDlg& dlg, int nIndex);

// Chip indexes used by several tests.
enum : int {
    kPIC16C54C = 16,
    kPIC12C508A = 0,
    kPIC16C61 = 25,
    kPIC12F675 = 10,
    kPIC16F74 = 74,
    kPIC16F747 = 78,
    kPIC16F84A = 84,
    kPIC16F877 = 96,
    kPIC16F877A = 97,
    kPIC18C452 = 103,
    kPIC18F452 = 112,
    kI2C1Kx8 = 136,
    kI2C2Kx8 = 137,
    kSPI64Kx8 = 154,
    kSPI128Kx8 = 155,
    kMKW1Kx16 = 165,
};
