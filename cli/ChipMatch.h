// How the console front end finds a chip from what the user typed.
#pragma once

#include <string>
#include <vector>

// A decimal index 0 to 169 (leading zeros as the settings file writes them), or a catalogue name in
// any case: exact, exact after "PIC", else the one name that starts with it, else the one name
// that contains it. -1 when nothing matches or several do; candidates then names the
// catalogue entries that matched (empty when none did).
int MatchChip(const std::string& strChip, std::vector<std::string>& candidates);

// Whether a catalogue name matches a pattern of the chips command: a case-insensitive substring.
bool ChipNameContains(const char* pszName, const std::string& strPattern);

// The family of a catalogue row in words a user knows.
const char* FamilyName(unsigned nAlgorithm);
