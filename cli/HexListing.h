// The check command's listing of a HEX file against the chosen chip.
#pragma once

#include <cstdio>

class CZelkorDlg;

// Lists every record of the checked text (dlg.HexText()) with the chip memory it falls in, the
// addresses outside the chip, the configuration words the file lacks, records of odd length or
// at an odd address, and records that overlap earlier ones; with pOut nullptr nothing is written.
// true when no byte lies outside the chip. Time and memory grow with the file, not its square.
bool ListHexRecords(const CZelkorDlg& dlg, std::FILE* pOut);
