/*
 * Folds single cell reports into one tally per pair of kind and region, then words the tallies as
 * one line. Two maps share the same key: one holds count and addresses, the other the order in
 * which pairs first appeared, because a map walks its keys sorted. Both must grow and be cleared
 * together, since Summary looks up in one the keys it takes from the other.
 */
#include "cli/CellReports.h"

#include <cstdio>
#include <vector>

namespace {

std::string KindWords(ECellReport kind, bool bOne) {
    switch (kind) {
    case ECellReport::kMismatch:
        return bOne ? "mismatch" : "mismatches";
    case ECellReport::kNotProgrammed:
        return bOne ? "cell not programmed" : "cells not programmed";
    case ECellReport::kNotBlank:
        break;
    }
    return bOne ? "cell not blank" : "cells not blank";
}

const char* RegionWords(ECellRegion region) {
    switch (region) {
    case ECellRegion::kProgram:
        return "program memory";
    case ECellRegion::kData:
        return "data memory";
    case ECellRegion::kId:
        return "the ID locations";
    case ECellRegion::kConfig:
        return "the configuration";
    case ECellRegion::kMemory:
        break;
    }
    return "memory";
}

std::string Address(DWORD nAddr) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "0x%04X", static_cast<unsigned>(nAddr));
    return sz;
}

} // namespace

void CCellReports::Add(ECellReport kind, ECellRegion region, DWORD nAddr) {
    const std::pair<int, int> key{static_cast<int>(kind), static_cast<int>(region)};
    auto [it, bNew] = m_tallies.try_emplace(key);
    if (bNew) {
        it->second.nFirst = nAddr;
        // The right side is evaluated first (C++17), so the first pair gets 0, the second 1.
        // Summary relies on these gapless indexes to fill its vector.
        m_order[key] = static_cast<int>(m_order.size());
    }
    ++it->second.nCount;
    // The latest address reported, not the highest: reports at 5 then 3 read 0x0005-0x0003.
    it->second.nLast = nAddr;
}

std::string CCellReports::Summary() const {
    std::vector<std::pair<int, int>> keys(m_order.size());
    for (const auto& [key, nIndex] : m_order)
        keys[static_cast<size_t>(nIndex)] = key;
    std::string strLine;
    for (const auto& key : keys) {
        const CTally& tally = m_tallies.at(key);
        if (!strLine.empty())
            strLine += ", ";
        strLine += std::to_string(tally.nCount) + " " +
                   KindWords(static_cast<ECellReport>(key.first), tally.nCount == 1) + " in " +
                   RegionWords(static_cast<ECellRegion>(key.second)) + " " + Address(tally.nFirst);
        if (tally.nLast != tally.nFirst) {
            strLine += '-';
            strLine += Address(tally.nLast);
        }
    }
    return strLine;
}
