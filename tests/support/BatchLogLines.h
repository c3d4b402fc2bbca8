// The lines of a batch audit log, each checked to be one JSON object, with the fields tests look at.
#pragma once

#include "support/CliRun.h"
#include "support/JsonCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

struct CBatchLogLine {
    std::string strPort;
    long long nSerial = -1; // -1: no serial number
    bool bPassed = false;
    std::string strOutcome;
    int nErrorCode = 0; // the programmer's error code, 0 for none
};

inline std::vector<CBatchLogLine> ParseBatchLog(const std::string& strLog) {
    std::vector<CBatchLogLine> lines;
    if (!strLog.empty()) {
        EXPECT_EQ(strLog.back(), '\n') << "the log ends in a whole line";
    }
    for (const std::string& strLine : SplitLines(strLog)) {
        EXPECT_TRUE(CJsonCheck::IsObject(strLine)) << strLine;
        auto field = [&](const std::string& strKey) {
            const size_t n = strLine.find("\"" + strKey + "\":");
            return n == std::string::npos ? std::string() : strLine.substr(n + strKey.size() + 3);
        };
        auto text = [&](const std::string& strKey) {
            const std::string strValue = field(strKey).substr(1);
            return strValue.substr(0, strValue.find('"'));
        };
        const std::string strSerial = field("serial");
        lines.push_back({text("port"), strSerial.rfind("null", 0) == 0 ? -1 : std::atoll(strSerial.c_str()),
                         field("passed").rfind("true", 0) == 0, text("outcome"),
                         std::atoi(field("error_code").c_str())});
    }
    return lines;
}
