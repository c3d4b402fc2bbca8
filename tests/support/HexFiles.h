// Hand-made Intel HEX files for tests: records with their checksums, CR LF line ends.
#pragma once

#include "platform/Types.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

struct CHexRecord {
    WORD wAddr;
    BYTE byType;
    std::vector<BYTE> data;
};

inline std::string FormatHexRecord(const CHexRecord& rec) {
    char sz[8];
    std::string str = ":";
    BYTE bySum = 0;
    auto Put = [&](BYTE by) {
        std::snprintf(sz, sizeof sz, "%02X", by);
        str += sz;
        bySum = static_cast<BYTE>(bySum + by);
    };
    Put(static_cast<BYTE>(rec.data.size()));
    Put(static_cast<BYTE>(rec.wAddr >> 8));
    Put(static_cast<BYTE>(rec.wAddr & 0xFF));
    Put(rec.byType);
    for (BYTE by : rec.data)
        Put(by);
    std::snprintf(sz, sizeof sz, "%02X", static_cast<BYTE>(-bySum));
    return str + sz + "\r\n";
}

// Writes the records and an end-of-file record.
inline void WriteHexFile(const std::string& strPath, const std::vector<CHexRecord>& records) {
    std::ofstream out(strPath, std::ios::binary);
    for (const CHexRecord& rec : records)
        out << FormatHexRecord(rec);
    out << ":00000001FF\r\n";
}

// A type-04 record that selects the upper address byte.
inline CHexRecord UpperRecord(BYTE byUpper) {
    return {0, 4, {0x00, byUpper}};
}
