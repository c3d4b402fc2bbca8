/*
 * Turns the --serial option into numbers, numbers into bytes and bytes into changes of a HEX text,
 * and keeps count of which numbers are used. ParseSerialOption gives the numbering, SerialBytes
 * encodes one number, PlaceSerialBytes assigns its bytes to HEX addresses for the chip, and
 * PatchHexText writes that map into the text. CSerialCounter hands numbers to the port threads
 * under its mutex: after Load, each Take is answered by Keep or GiveBack, and only Keep writes the
 * counter file. ParseHexBytes and FormatHexBytes carry the same address map as command-line text.
 */
#include "cli/BatchSerial.h"

#include "chips/Family.h"
#include "hex/HexAddressMap.h"
#include "hex/HexRecord.h"
#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace {

// Accepts decimal, or hex after 0x, and only if the whole string is used up: "12a", "0x", a sign
// or a leading space all fail. nValue may have changed even when the result is false, as "12a"
// leaves 12 in it.
bool ParseNumber(const std::string& str, uint64_t& nValue) {
    int nBase = 10;
    size_t nSkip = 0;
    // from_chars does not take a 0x prefix itself, so it is skipped here.
    if (str.size() > 2 && str[0] == '0' && (str[1] == 'x' || str[1] == 'X')) {
        nBase = 16;
        nSkip = 2;
    }
    const char* pEnd = str.data() + str.size();
    auto [p, ec] = std::from_chars(str.data() + nSkip, pEnd, nValue, nBase);
    return !str.empty() && nSkip < str.size() && ec == std::errc() && p == pEnd;
}

// Keeps empty parts: "1::2" gives three, and an empty string gives one empty part, so the result
// has at least one element.
std::vector<std::string> SplitAt(const std::string& str, char ch) {
    std::vector<std::string> parts;
    size_t nFrom = 0;
    for (;;) {
        const size_t n = str.find(ch, nFrom);
        parts.push_back(str.substr(nFrom, n == std::string::npos ? std::string::npos : n - nFrom));
        if (n == std::string::npos)
            return parts;
        nFrom = n + 1;
    }
}

// Looks only at the low four bits, so a whole byte can be passed for its second digit.
char HexDigitChar(int n) {
    return "0123456789ABCDEF"[n & 0xF];
}

} // namespace

// For example, "0x100:1:1:ascii:8" starts at 1 in steps of 1 and writes eight characters at 0x100.
// An empty field is an error and does not stand for a default. After a failure numbering may be
// partly filled in.
bool ParseSerialOption(const std::string& strOption, CSerialNumbering& numbering, std::string& strError) {
    const std::vector<std::string> parts = SplitAt(strOption, ':');
    auto fail = [&](const std::string& strWhat) {
        strError = "--serial '" + strOption + "': " + strWhat;
        return false;
    };
    if (parts.size() < 2 || parts.size() > 5)
        return fail("expected ADDR:START[:STEP[:FORMAT]]");
    uint64_t nAddr = 0;
    if (!ParseNumber(parts[0], nAddr) || nAddr > 0xFFFFFFFFu)
        return fail("'" + parts[0] + "' is not an address");
    numbering = CSerialNumbering();
    numbering.nAddr = static_cast<uint32_t>(nAddr);
    if (!ParseNumber(parts[1], numbering.nStart))
        return fail("'" + parts[1] + "' is not a start number");
    if (parts.size() >= 3 && (!ParseNumber(parts[2], numbering.nStep) || numbering.nStep == 0))
        return fail("'" + parts[2] + "' is not a step of 1 or more");
    if (parts.size() >= 4) {
        const std::string& strFormat = parts[3];
        static const std::pair<const char*, ESerialFormat> kFixed[] = {{"le16", ESerialFormat::kLe16},
                                                                       {"be16", ESerialFormat::kBe16},
                                                                       {"le32", ESerialFormat::kLe32},
                                                                       {"be32", ESerialFormat::kBe32}};
        bool bKnown = false;
        // The fixed-width formats match only with exactly four parts, so "le16:4" falls through to
        // the unknown-format error.
        for (const auto& [pszName, format] : kFixed)
            if (strFormat == pszName && parts.size() == 4) {
                numbering.format = format;
                bKnown = true;
            }
        if (!bKnown && (strFormat == "ascii" || strFormat == "bcd")) {
            uint64_t nDigits = 0;
            if (parts.size() != 5 || !ParseNumber(parts[4], nDigits) || nDigits < 1 || nDigits > 20)
                return fail(strFormat + " needs a digit count from 1 to 20 (" + strFormat + ":N)");
            numbering.format = strFormat == "ascii" ? ESerialFormat::kAscii : ESerialFormat::kBcd;
            numbering.nDigits = static_cast<int>(nDigits);
            bKnown = true;
        }
        if (!bKnown)
            return fail("'" + strFormat + "' is not a format (le16, be16, le32, be32, ascii:N, bcd:N)");
    }
    return true;
}

// Gives the number's bytes in the order they go to the chip: 0x1234 is 34 12 as le16 and 12 34 as
// be16. A number too large for the format is refused, not cut off.
bool SerialBytes(const CSerialNumbering& numbering, uint64_t nNumber, std::vector<BYTE>& bytes,
                 std::string& strError) {
    bytes.clear();
    const bool bWide = numbering.format == ESerialFormat::kLe32 || numbering.format == ESerialFormat::kBe32;
    switch (numbering.format) {
    case ESerialFormat::kLe16:
    case ESerialFormat::kBe16:
    case ESerialFormat::kLe32:
    case ESerialFormat::kBe32: {
        const int nBytes = bWide ? 4 : 2;
        // Any bit left above the width means the number does not fit: 65536 >> 16 is 1, while
        // 65535 >> 16 is 0.
        if (nNumber >> (8 * nBytes)) {
            strError = "serial number " + std::to_string(nNumber) + " does not fit " +
                       std::to_string(8 * nBytes) + " bits";
            return false;
        }
        for (int i = 0; i < nBytes; ++i)
            bytes.push_back(static_cast<BYTE>(nNumber >> (8 * i)));
        if (numbering.format == ESerialFormat::kBe16 || numbering.format == ESerialFormat::kBe32)
            std::reverse(bytes.begin(), bytes.end());
        return true;
    }
    case ESerialFormat::kAscii:
    case ESerialFormat::kBcd: {
        std::string strDigits = std::to_string(nNumber);
        if (static_cast<int>(strDigits.size()) > numbering.nDigits) {
            strError = "serial number " + strDigits + " has more than " + std::to_string(numbering.nDigits) +
                       " digits";
            return false;
        }
        // The size check above keeps this subtraction from going below zero. With nDigits 6,
        // number 42 becomes "000042".
        strDigits.insert(0, static_cast<size_t>(numbering.nDigits) - strDigits.size(), '0');
        if (numbering.format == ESerialFormat::kAscii) {
            bytes.assign(strDigits.begin(), strDigits.end());
            return true;
        }
        // BCD packs two digits in a byte, so an odd count gets one more leading zero: 42 with five
        // digits is "00042", then "000042", and comes out as 00 00 42.
        if (strDigits.size() % 2)
            strDigits.insert(0, 1, '0');
        for (size_t i = 0; i < strDigits.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(((strDigits[i] - '0') << 4) | (strDigits[i + 1] - '0')));
        return true;
    }
    }
    return false;
}

bool PlaceSerialBytes(DWORD nAlgorithm, DWORD nProgSize, bool bByteCells, uint32_t nAddr,
                      const std::vector<BYTE>& bytes, std::map<uint32_t, BYTE>& placed,
                      std::string& strError) {
    placed.clear();
    // Addresses here count bytes as in a HEX file, two for each program word, hence the doubling
    // of nProgSize.
    const uint32_t nProgEnd = 2 * nProgSize;
    // High byte of the word each number byte fills; -1: the bytes lie one after the other.
    // In program memory each byte goes into a RETLW k; data-EEPROM bytes and byte-wide EEPROM cells
    // take a 0x00 high byte.
    const CFamilyTraits& traits = FamilyTraits(nAlgorithm);
    const bool bDataEeprom =
        InDataEepromRegion(traits, nAddr) && (traits.nCommandSet == ECommandSet::kPic18 || nAddr < 0x10000);
    int nHigh = -1;
    if (traits.nRetlwHigh >= 0 && nAddr < nProgEnd && nAddr < HexIdStart(traits, nProgSize))
        nHigh = traits.nRetlwHigh;
    else if (bDataEeprom || (traits.nCommandSet == ECommandSet::kSerialEeprom && bByteCells))
        nHigh = 0x00;
    // No high byte applies, so the number's bytes lie at consecutive addresses and an odd start is
    // allowed.
    if (nHigh < 0) {
        for (size_t i = 0; i < bytes.size(); ++i)
            placed[nAddr + static_cast<uint32_t>(i)] = bytes[i];
        return true;
    }
    // The number's byte must be the low byte of its word, at the even address; from an odd one,
    // the low and high bytes would change places.
    if (nAddr % 2) {
        char sz[16];
        std::snprintf(sz, sizeof sz, "0x%X", static_cast<unsigned>(nAddr));
        strError =
            std::string("serial address ") + sz + " must be even: each byte of the number fills a word there";
        return false;
    }
    // Each byte takes two addresses. With nHigh 0x00, the bytes 31 32 at 0x20 become 20=31, 21=00,
    // 22=32, 23=00.
    for (size_t i = 0; i < bytes.size(); ++i) {
        placed[nAddr + 2 * static_cast<uint32_t>(i)] = bytes[i];
        placed[nAddr + 2 * static_cast<uint32_t>(i) + 1] = static_cast<BYTE>(nHigh);
    }
    return true;
}

// Walks the records up to the end record and overwrites the digits of the addresses in the map.
// Addresses without a data record are added before the end. Meeting something that is not a record
// first puts the old digits back and returns false.
bool PatchHexText(std::string& strText, const std::map<uint32_t, BYTE>& bytes) {
    // Digits are rewritten in place; what they were is kept, so that a text without an end record
    // can be given back unchanged. The text is not copied: a large file costs its size once.
    std::vector<std::pair<size_t, char>> undo;
    // Replaces one character by one, so the text keeps its length and the record positions stay
    // valid during the walk.
    auto Put = [&](size_t nPos, char ch) {
        undo.emplace_back(nPos, strText[nPos]);
        strText[nPos] = ch;
    };
    const CHexText text(strText.data(), strText.size());
    std::map<uint32_t, BYTE> left = bytes;
    DWORD nBase = 0;
    int nPos = 0;
    for (;;) {
        const CHexFileRecord record(text, nPos);
        if (!record.IsRecord()) {
            for (auto it = undo.rbegin(); it != undo.rend(); ++it)
                strText[it->first] = it->second;
            return false;
        }
        // The added part starts with a type 4 record for base 0, since the last base set in the
        // text would otherwise still apply to what follows. This is the one step that changes the
        // text's length, and the walk ends right after it.
        if (record.Type() == 1) {
            // The bytes no record holds: records of their own, then the end record.
            if (!left.empty())
                strText.replace(static_cast<size_t>(nPos), static_cast<size_t>(record.NextPos() - nPos),
                                FormatHexRecord(4, 0, {0, 0}) + FormatHexImage(left));
            break;
        }
        // A base record holds for all data records after it until the next one.
        if (record.Type() == 2 || record.Type() == 4) {
            nBase = record.BaseValue();
        } else if (record.IsData() && !left.empty() && record.Count() > 0) {
            const uint32_t nFirst = nBase + record.AddrField();
            const uint32_t nLast = nFirst + static_cast<uint32_t>(record.Count() - 1);
            // Only a record that reaches the numbers' bytes is looked at byte by byte.
            const auto itFrom = left.lower_bound(nFirst);
            // nLast is smaller than nFirst when the record runs past the top of the 32-bit range:
            // 16 bytes from 0xFFFFFFF8 end at 7. The range test does not work then, so such a
            // record is always gone through.
            if (nLast < nFirst || (itFrom != left.end() && itFrom->first <= nLast)) {
                bool bChanged = false;
                // Starts the checksum with the bytes before the data: count, both address bytes
                // and type. The cast drops all but the low eight bits, so AddrField can be added
                // whole.
                BYTE bySum = static_cast<BYTE>(record.Count() + (record.AddrField() >> 8) +
                                               record.AddrField() + record.Type());
                for (int i = 0; i < record.Count(); ++i) {
                    BYTE by = record.ByteAt(i);
                    auto it = left.find(nFirst + static_cast<uint32_t>(i));
                    if (it != left.end()) {
                        by = it->second;
                        const size_t nDigit = static_cast<size_t>(record.DataPos(i));
                        Put(nDigit, HexDigitChar(by >> 4));
                        Put(nDigit + 1, HexDigitChar(by));
                        // What is still in left at the end record is what no data record held.
                        left.erase(it);
                        bChanged = true;
                    }
                    bySum = static_cast<BYTE>(bySum + by);
                }
                if (bChanged) {
                    // The checksum brings the record's sum to 0 modulo 256. Two data bytes 31 34
                    // at address 0 sum to 02 + 31 + 34 = 67 in hex, so the check byte is 99.
                    const BYTE byCheck = static_cast<BYTE>(0x100 - bySum);
                    const size_t nSumPos = static_cast<size_t>(record.DataPos(record.Count()));
                    Put(nSumPos, HexDigitChar(byCheck >> 4));
                    Put(nSumPos + 1, HexDigitChar(byCheck));
                }
            }
        }
        nPos = record.NextPos();
    }
    return true;
}

// Must come before the first Take, because it forgets the numbers in work. A file that cannot be
// read leaves a new counter at nStart; one that can be read sets the next number itself, and
// nStart is not used. The text "13", then "free 11", means 13 is next and 11 is still to be used.
bool CSerialCounter::Load(const std::string& strPath, uint64_t nStart, uint64_t nStep,
                          std::string& strError) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strPath = strPath;
    m_nStep = nStep ? nStep : 1;
    m_nNext = nStart;
    m_free.clear();
    m_inFlight.clear();
    m_bFromFile = false;
    std::string strContent;
    if (!ReadWholeFile(strPath, strContent))
        return true; // a new counter
    m_bFromFile = true;
    std::istringstream in(strContent);
    std::string strNext;
    std::string strWord;
    if (!(in >> strNext) || !ParseNumber(strNext, m_nNext)) {
        strError = "the serial counter file '" + strPath + "' does not begin with a number";
        return false;
    }
    if (in >> strWord) {
        uint64_t n = 0;
        if (strWord != "free") {
            strError = "the serial counter file '" + strPath + "': '" + strWord + "' where 'free' belongs";
            return false;
        }
        while (in >> strWord) {
            if (!ParseNumber(strWord, n)) {
                strError = "the serial counter file '" + strPath + "': '" + strWord + "' is not a number";
                return false;
            }
            // Numbers from m_nNext upward are handed out as fresh ones anyway. Were one of them in
            // m_free too, keeping it would only take it off that list, and it would come up a
            // second time.
            if (n < m_nNext)
                m_free.insert(n);
        }
    }
    return true;
}

// The free numbers go as well, as Take would otherwise offer them before nStart. The file keeps
// its old content until the next Keep.
void CSerialCounter::Restart(uint64_t nStart) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nNext = nStart;
    m_free.clear();
}

// The caller holds m_mutex. Ports can finish out of order: with 10 next and step 1, keeping 12
// first puts 10 and 11 in m_free and makes 13 next. Keeping 10 later only removes it from m_free.
void CSerialCounter::KeepLocked(uint64_t nNumber) {
    if (m_free.erase(nNumber))
        return;
    if (nNumber < m_nNext)
        return; // kept already
    // Fresh numbers below it that are not kept yet (in flight, or given back) stay free.
    for (uint64_t n = m_nNext; n < nNumber; n += m_nStep)
        m_free.insert(n);
    m_nNext = nNumber + m_nStep;
}

// Changes only the state in memory; the next Keep writes it to the file.
void CSerialCounter::MarkKept(const std::vector<uint64_t>& kept) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (uint64_t n : kept)
        KeepLocked(n);
}

// Only marks the number as in flight; it stays in m_free, or at or above m_nNext, until it is
// kept. Free numbers go before fresh ones, and those in work at another port are passed over, so
// two ports do not hold the same number.
uint64_t CSerialCounter::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (uint64_t n : m_free)
        if (!m_inFlight.count(n)) {
            m_inFlight.insert(n);
            return n;
        }
    uint64_t n = m_nNext;
    while (m_inFlight.count(n))
        n += m_nStep;
    m_inFlight.insert(n);
    return n;
}

// False means the file was not written; in memory the number is used up all the same.
bool CSerialCounter::Keep(uint64_t nNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inFlight.erase(nNumber);
    KeepLocked(nNumber);
    return Save();
}

// Clearing the mark is enough, because Take did not remove the number from where it found it.
void CSerialCounter::GiveBack(uint64_t nNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inFlight.erase(nNumber);
}

// The caller holds m_mutex. Numbers in flight are not listed as such: one below m_nNext is written
// among the free ones, so after a broken-off batch the file still offers it.
bool CSerialCounter::Save() {
    std::string strData = std::to_string(m_nNext) + "\n";
    if (!m_free.empty()) {
        strData += "free";
        for (uint64_t n : m_free) {
            strData += ' ';
            strData += std::to_string(n);
        }
        strData += "\n";
    }
    return WriteFileAtomically(m_strPath, strData);
}

// Reads what FormatHexBytes writes. If an address is given twice, the later value stands; after an
// error the entries before the bad one remain in bytes.
bool ParseHexBytes(const std::string& strList, std::map<uint32_t, BYTE>& bytes, std::string& strError) {
    bytes.clear();
    size_t nPos = 0;
    // The comparison includes the end of the string, so an empty list or a trailing comma yields
    // an empty item and is refused. After a proper last item nPos is one past the size, which ends
    // the loop.
    while (nPos <= strList.size()) {
        size_t nEnd = strList.find(',', nPos);
        if (nEnd == std::string::npos)
            nEnd = strList.size();
        const std::string strItem = strList.substr(nPos, nEnd - nPos);
        const size_t nEq = strItem.find('=');
        const auto IsHex = [](const std::string& str, size_t nMax) {
            return !str.empty() && str.size() <= nMax &&
                   str.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        };
        if (nEq == std::string::npos || !IsHex(strItem.substr(0, nEq), 8) ||
            !IsHex(strItem.substr(nEq + 1), 2)) {
            strError = "'" + strItem + "' is not ADDR=XX (both in hex)";
            return false;
        }
        // The checks above leave one to eight hex digits, so stoul has something to convert and
        // the value fits 32 bits.
        const auto nAddr = static_cast<uint32_t>(std::stoul(strItem.substr(0, nEq), nullptr, 16));
        bytes[nAddr] = static_cast<BYTE>(std::stoul(strItem.substr(nEq + 1), nullptr, 16));
        nPos = nEnd + 1;
    }
    return true;
}

// Writes the map in address order, for example "20=31,21=34". An empty map gives an empty string,
// which ParseHexBytes refuses, so callers leave the option out in that case.
std::string FormatHexBytes(const std::map<uint32_t, BYTE>& bytes) {
    std::string strList;
    char sz[20];
    for (const auto& [nAddr, by] : bytes) {
        std::snprintf(sz, sizeof sz, "%s%X=%02X", strList.empty() ? "" : ",", static_cast<unsigned>(nAddr),
                      by);
        strList += sz;
    }
    return strList;
}
