/*
 * Turns finished units into lines of JSON and reads such lines back to learn which serial numbers
 * are used up. FormatBatchRecord writes a record and KeptSerials finds its fields again by plain
 * text search, not with a JSON parser, so the two must change together. Both pass strings through
 * JsonString, whose escaping keeps quotes inside a value from looking like field syntax.
 */
#include "cli/BatchLog.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

std::string JsonString(const std::string& str) {
    std::string strOut = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall into the
    // control-character branch below.
    for (unsigned char ch : str) {
        switch (ch) {
        case '"':
            strOut += "\\\"";
            break;
        case '\\':
            strOut += "\\\\";
            break;
        case '\n':
            strOut += "\\n";
            break;
        case '\r':
            strOut += "\\r";
            break;
        case '\t':
            strOut += "\\t";
            break;
        default:
            if (ch < 0x20) {
                char sz[8];
                std::snprintf(sz, sizeof sz, "\\u%04x", ch);
                strOut += sz;
            } else {
                strOut += static_cast<char>(ch); // UTF-8 passes as it is
            }
        }
    }
    return strOut + "\"";
}

std::string FormatBatchRecord(const CBatchRecord& r) {
    std::string strLine = "{\"time\":" + JsonString(r.strTime) + ",\"port\":" + JsonString(r.strPort) +
                          ",\"command\":" + JsonString(r.strCommand) + ",\"chip\":" + JsonString(r.strChip) +
                          ",\"hex\":" + JsonString(r.strHexPath) +
                          ",\"sha256\":" + JsonString(r.strHexSha256);
    // KeptSerials searches for serial, serial_file and passed with their commas and without
    // spaces, so neither serial_file nor passed may become the last field.
    strLine += ",\"serial\":" + (r.bSerial ? std::to_string(r.nSerial) : std::string("null"));
    if (r.bSerial)
        strLine += ",\"serial_file\":" + JsonString(r.strSerialFile);
    strLine += ",\"outcome\":" + JsonString(r.strOutcome) + ",\"passed\":" + (r.bPassed ? "true" : "false") +
               ",\"text\":" + JsonString(r.strText) + ",\"duration_ms\":" + std::to_string(r.nDurationMs) +
               ",\"error_code\":" + (r.nErrorCode ? std::to_string(r.nErrorCode) : std::string("null")) +
               "}\n";
    return strLine;
}

std::vector<uint64_t> KeptSerials(const std::string& strLog, const std::string& strSerialFile) {
    // Only the batch writes these lines, in the order FormatBatchRecord gives; a line cut short by
    // a crash is passed over.
    std::vector<uint64_t> kept;
    // With the closing quote and comma in the pattern, a file named a.txt does not match lines of
    // a.txt2. Units without a number have no such field and are passed over.
    const std::string strFileField = ",\"serial_file\":" + JsonString(strSerialFile) + ",";
    std::istringstream in(strLog);
    std::string strLine;
    while (std::getline(in, strLine)) {
        if (strLine.empty() || strLine.back() != '}' || strLine.find(strFileField) == std::string::npos ||
            strLine.find(",\"passed\":true,") == std::string::npos)
            continue;
        const size_t nAt = strLine.find(",\"serial\":");
        if (nAt == std::string::npos)
            continue;
        uint64_t n = 0;
        // Skips the 10 characters of the field name; from ,"serial":1042, the parse stops at the
        // comma and yields 1042.
        const char* pFrom = strLine.data() + nAt + 10;
        if (std::from_chars(pFrom, strLine.data() + strLine.size(), n).ec == std::errc())
            kept.push_back(n);
    }
    return kept;
}

std::string UtcTimeNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const long nMillis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tmUtc{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to gmtime_r.
    gmtime_s(&tmUtc, &t);
#else
    gmtime_r(&t, &tmUtc);
#endif
    char sz[80];
    std::snprintf(sz, sizeof sz, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tmUtc.tm_year + 1900,
                  tmUtc.tm_mon + 1, tmUtc.tm_mday, tmUtc.tm_hour, tmUtc.tm_min, tmUtc.tm_sec, nMillis);
    return sz;
}
