// The cell reports of one operation (mismatches, cells that did not program, cells not blank),
// counted by kind and memory with the first and last address, for the one line that stands for
// those a console does not show.
#pragma once

#include "app/Session.h"

#include <map>
#include <string>
#include <utility>

class CCellReports {
public:
    void Add(ECellReport kind, ECellRegion region, DWORD nAddr);
    bool Empty() const { return m_tallies.empty(); }
    void Clear() {
        m_tallies.clear();
        m_order.clear();
    }
    // "8192 mismatches in program memory 0x0000-0x3FFE, 64 mismatches in data memory 0x4200-0x427E".
    std::string Summary() const;

private:
    struct CTally {
        long long nCount = 0;
        DWORD nFirst = 0;
        DWORD nLast = 0;
    };
    std::map<std::pair<int, int>, CTally> m_tallies; // by kind, then region, in first-seen order
    std::map<std::pair<int, int>, int> m_order;
};
