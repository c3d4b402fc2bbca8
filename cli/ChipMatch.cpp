/*
 * Resolves typed text to a catalogue index, by number or by name. Names are compared in lower case
 * without trailing blanks, in one pass that returns at an exact hit and otherwise collects weaker
 * matches to be judged after the loop.
 */
#include "cli/ChipMatch.h"

#include "chips/Catalogue.h"
#include "chips/Family.h"

#include <cctype>

namespace {

std::string Folded(const std::string& str) {
    std::string strOut;
    for (char ch : str)
        strOut += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    while (!strOut.empty() && strOut.back() == ' ')
        strOut.pop_back();
    return strOut;
}

std::string TrimmedName(int nIndex) {
    std::string str = ChipRow(nIndex).pszName;
    while (!str.empty() && str.back() == ' ')
        str.pop_back();
    return str;
}

} // namespace

int MatchChip(const std::string& strChip, std::vector<std::string>& candidates) {
    candidates.clear();
    // Nine digits at most fit a 32-bit long, so stol cannot throw; longer digit strings are
    // searched as names.
    if (!strChip.empty() && strChip.size() <= 9 &&
        strChip.find_first_not_of("0123456789") == std::string::npos) {
        // Always decimal: the settings file writes indexes with leading zeros.
        const long nIndex = std::stol(strChip, nullptr, 10);
        // A number past the end is not retried as a name: 628 gives -1 with no candidates.
        return nIndex < kChipCount ? static_cast<int>(nIndex) : -1;
    }
    const std::string strWanted = Folded(strChip);
    if (strWanted.empty())
        return -1;
    std::vector<int> prefixed, contained;
    for (int i = 0; i < kChipCount; ++i) {
        const std::string strName = Folded(ChipRow(i).pszName);
        // An exact name wins even when earlier rows already matched as prefixes.
        if (strName == strWanted || strName == "pic" + strWanted)
            return i;
        if (strName.rfind(strWanted, 0) == 0)
            prefixed.push_back(i);
        else if (strName.find(strWanted) != std::string::npos)
            contained.push_back(i);
    }
    // Names that merely contain the text count only when none starts with it.
    const std::vector<int>& matches = prefixed.empty() ? contained : prefixed;
    if (matches.size() == 1)
        return matches[0];
    for (int i : matches)
        candidates.push_back(TrimmedName(i));
    return -1;
}

bool ChipNameContains(const char* pszName, const std::string& strPattern) {
    // An empty pattern matches every name.
    return Folded(pszName).find(Folded(strPattern)) != std::string::npos;
}

const char* FamilyName(unsigned nAlgorithm) {
    return FamilyTraits(nAlgorithm).pszName;
}
