/*
 * Walks the records of the loaded HEX text once, front to back, and gives each data record one
 * line with its address range, the memory its first byte falls in and its oddities. ListHexRecords
 * first boils the chip's memories down to a few sorted ranges, against which a record's bytes are
 * counted. It also marks the bytes of each record in a bit set, which tells of overlaps during the
 * walk and of missing configuration words after it, so that check has to come last. Lines gather
 * in a buffer whose last piece is written when it is destroyed on return.
 */
#include "cli/HexListing.h"

#include "app/ZelkorDlg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* RegionName(const CZelkorDlg& dlg, DWORD nAddr) {
    auto In = [&](DWORD nIdCount, DWORD nCfgCount, DWORD nDataSize, DWORD nProgSize) {
        return IsHexAddressInChip(dlg.m_chip.nAlgorithm, nProgSize, nIdCount, nCfgCount, nDataSize, nAddr);
    };
    // For a serial EEPROM the main array is sized by nProgSize too, so the same range only gets
    // another name.
    if (In(0, 0, 0, dlg.m_chip.nProgSize))
        return FamilyTraits(dlg.m_chip.nAlgorithm).nCommandSet == ECommandSet::kSerialEeprom
                   ? "EEPROM"
                   : "program memory";
    if (In(dlg.m_chip.nIdCount, 0, 0, 0))
        return "ID";
    if (In(0, dlg.m_chip.nCfgCount, 0, 0))
        return "configuration";
    if (In(0, 0, dlg.m_chip.nDataSize, 0))
        return "data EEPROM";
    return "outside the chip";
}

bool IsInChip(const CZelkorDlg& dlg, DWORD nAddr) {
    return IsHexAddressInChip(dlg.m_chip.nAlgorithm, dlg.m_chip.nProgSize, dlg.m_chip.nIdCount,
                              dlg.m_chip.nCfgCount, dlg.m_chip.nDataSize, nAddr);
}

// HEX byte addresses of the configuration words the chip takes.
std::vector<DWORD> ConfigWordAddresses(const CZelkorDlg& dlg) {
    std::vector<DWORD> words;
    // A family that is not a PIC gets an empty list, so no configuration word is reported missing
    // for it.
    if (FamilyTraits(dlg.m_chip.nAlgorithm).bPic)
        for (DWORD i = 0; i < dlg.m_chip.nCfgCount; ++i)
            words.push_back(FamilyTraits(dlg.m_chip.nAlgorithm).nHexCfg + 2 * i);
    return words;
}

// The chip's memories as sorted, disjoint address ranges [first, end), so that a record's bytes
// outside the chip are counted per record rather than per byte.
class CChipRanges {
public:
    explicit CChipRanges(const CZelkorDlg& dlg) {
        // The ranges are where IsHexAddressInChip turns: the start and the end of each memory.
        const CFamilyTraits& traits = FamilyTraits(dlg.m_chip.nAlgorithm);
        const uint64_t nIds = HexIdStart(traits, dlg.m_chip.nProgSize);
        // Sizes are doubled since each cell takes two byte addresses in the HEX file, and in 64
        // bits so that no sum wraps. The edge at 4 GiB closes the last interval.
        std::vector<uint64_t> edges = {0,
                                       2ull * dlg.m_chip.nProgSize,
                                       nIds,
                                       nIds + 2ull * dlg.m_chip.nIdCount,
                                       traits.nHexCfg,
                                       traits.nHexCfg + 2ull * dlg.m_chip.nCfgCount,
                                       traits.nHexEeprom,
                                       traits.nHexEeprom + 2ull * dlg.m_chip.nDataSize,
                                       uint64_t{1} << 32};
        std::sort(edges.begin(), edges.end());
        // A memory of size 0 starts and ends at the same edge; unique drops such repeats, but only
        // neighbouring ones, so the sort comes first.
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        // Between two neighbouring edges every address answers alike: the first one tells.
        for (size_t i = 0; i + 1 < edges.size(); ++i) {
            if (!IsInChip(dlg, static_cast<DWORD>(edges[i])))
                continue;
            // Touching intervals become one range: with program memory up to 0x4000 and IDs from
            // 0x4000 to 0x4008, the result is [0, 0x4008).
            if (!m_ranges.empty() && m_ranges.back().second == edges[i])
                m_ranges.back().second = edges[i + 1];
            else
                m_ranges.emplace_back(edges[i], edges[i + 1]);
        }
    }

    // Bytes of [nFirst, nEnd) outside the chip, and the first of them.
    uint64_t Outside(uint64_t nFirst, uint64_t nEnd, uint64_t& nFirstOutside) const {
        // With one range [0, 0x4000) and a record over [0x3FF8, 0x4008), nInside becomes 8 and nAt
        // 0x4000; the loop finds no gap, so the first outside byte is 0x4000 and 16 - 8 = 8 is
        // returned.
        uint64_t nInside = 0;
        uint64_t nAt = nFirst; // every address below it is inside, or counted
        bool bFound = false;
        for (const auto& [nStart, nStop] : m_ranges) {
            if (nStop <= nFirst)
                continue;
            if (nStart >= nEnd)
                break;
            if (!bFound && nAt < nStart) {
                nFirstOutside = nAt;
                bFound = true;
            }
            nInside += std::min(nStop, nEnd) - std::max(nStart, nFirst);
            nAt = nStop;
        }
        // No gap before or between the ranges, so what is left past the last one is outside. When
        // all bytes are inside, nFirstOutside stays as the caller set it.
        if (!bFound && nAt < nEnd)
            nFirstOutside = nAt;
        return (nEnd - nFirst) - nInside;
    }

private:
    std::vector<std::pair<uint64_t, uint64_t>> m_ranges;
};

// The listing's lines, formatted by hand into a buffer written out in large pieces: a file of a
// million records lists as fast as it is read.
class CListingOut {
public:
    explicit CListingOut(std::FILE* pOut) : m_pOut(pOut) { m_buffer.reserve(kFlushAt + 256); }
    ~CListingOut() { Flush(); }

    void Text(const char* psz) { m_buffer += psz; }
    void Decimal(unsigned n) {
        char sz[10];
        int i = sizeof sz;
        do {
            sz[--i] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n);
        m_buffer.append(sz + i, sizeof sz - static_cast<size_t>(i));
    }
    // "%06X": six upper-case digits at least.
    void Hex6(uint64_t n) {
        char sz[16];
        int i = sizeof sz;
        // Runs on past the last digit until six are there: 0x2A gives 00002A, while 0x100000007
        // keeps all nine.
        do {
            sz[--i] = "0123456789ABCDEF"[n & 15];
            n >>= 4;
        } while (n || i > static_cast<int>(sizeof sz) - 6);
        m_buffer.append(sz + i, sizeof sz - static_cast<size_t>(i));
    }
    void EndLine() {
        m_buffer += '\n';
        if (m_buffer.size() >= kFlushAt)
            Flush();
    }
    void Flush() {
        if (m_pOut && !m_buffer.empty())
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_pOut);
        m_buffer.clear();
    }

private:
    static constexpr size_t kFlushAt = 1 << 16;
    std::FILE* m_pOut;
    std::string m_buffer;
};

} // namespace

bool ListHexRecords(const CZelkorDlg& dlg, std::FILE* pOut) {
    const CHexText& text = dlg.HexText();
    const CChipRanges chip(dlg);
    CHexAddressBits seen;
    CListingOut out(pOut);
    DWORD nBase = 0;
    bool bFits = true;
    int nPos = 0;
    // Line numbers counted as the walk goes: the line ends between the last record and this one.
    int nLine = 1;
    int nCountedTo = 0;
    CHexFileRecord record;
    while (nPos < static_cast<int>(text.Size())) {
        if (const int nBlank = text.LineEndLength(nPos)) {
            nPos += nBlank;
            continue;
        }
        record.Reset(text, nPos);
        if (!record.IsRecord())
            break;
        // Counts only the stretch since the previous record, so all the counting together is one
        // pass over the text.
        nLine += static_cast<int>(std::count(text.Data() + nCountedTo, text.Data() + nPos, '\n'));
        nCountedTo = nPos;
        if (record.Type() == 1)
            break;
        if (record.Type() == 2 || record.Type() == 4) {
            // Replaces the earlier base and holds for the data records that follow until the next
            // such record.
            nBase = record.BaseValue();
        } else if (record.IsData() && record.Count() > 0) {
            // 64 bits, since a record at 0xFFFFFFF8 with 16 bytes ends at 0x100000008.
            const uint64_t nAddr = uint64_t{nBase} + record.AddrField();
            const uint64_t nEnd = nAddr + static_cast<uint64_t>(record.Count());
            uint64_t nOutsideFrom = 0;
            const uint64_t nOutsideCount = chip.Outside(nAddr, nEnd, nOutsideFrom);
            const bool bOverlap = seen.Mark(nAddr, nEnd);
            // Only bytes outside the chip spoil the verdict; odd or overlapping records and
            // missing configuration words are just listed.
            if (nOutsideCount)
                bFits = false;
            if (pOut) {
                out.Text("line ");
                out.Decimal(static_cast<unsigned>(nLine));
                out.Text(": 0x");
                out.Hex6(nAddr);
                out.Text("-0x");
                out.Hex6(nEnd - 1);
                out.Text(" ");
                out.Text(RegionName(dlg, static_cast<DWORD>(nAddr)));
                if (nOutsideCount) {
                    out.Text("; ");
                    out.Decimal(static_cast<unsigned>(nOutsideCount));
                    out.Text(" byte(s) outside the chip from 0x");
                    out.Hex6(nOutsideFrom);
                }
                // A word takes two bytes, so an odd length or start leaves half a word.
                if (record.Count() % 2 || nAddr % 2)
                    out.Text("; odd record");
                if (bOverlap)
                    out.Text("; overlaps an earlier record");
                out.EndLine();
            }
        }
        nPos = record.NextPos();
    }
    if (pOut)
        for (DWORD nCfg : ConfigWordAddresses(dlg))
            if (!seen.Test(nCfg) || !seen.Test(nCfg + 1)) {
                out.Text("configuration word at 0x");
                out.Hex6(nCfg);
                out.Text(" is missing");
                out.EndLine();
            }
    return bFits;
}
