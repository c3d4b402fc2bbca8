// The audit log of the console batch: one JSON object per unit and line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CBatchRecord {
    std::string strTime; // UTC, ISO 8601 with milliseconds
    std::string strPort;
    std::string strCommand;
    std::string strChip;
    std::string strHexPath;
    std::string strHexSha256;
    bool bSerial = false;
    uint64_t nSerial = 0;
    std::string strSerialFile;
    std::string strOutcome;
    bool bPassed = false;
    std::string strText; // the final text of the operation
    // On the unit's line instead of strText (not in the log): the count of many cell reports.
    std::string strReports;
    long long nDurationMs = 0;
    int nErrorCode = 0; // the programmer's error code, 0 for none
};

// The record as one line of JSON, newline included.
std::string FormatBatchRecord(const CBatchRecord& record);
// The serial numbers that passed units kept, by lines of an audit log written for strSerialFile.
std::vector<uint64_t> KeptSerials(const std::string& strLog, const std::string& strSerialFile);
// A string as a JSON string literal.
std::string JsonString(const std::string& str);
// The current time, UTC, as in the records.
std::string UtcTimeNow();
