/*
 * Walks the records of the loaded HEX text in file order and prints one line per data record with
 * its address range, region and notes. Each byte address goes into a set, which reveals overlaps
 * during the walk and missing configuration words after it. Only bytes outside the chip make the
 * result false; odd records, overlaps and missing words are merely reported.
 */
#include "cli/HexListing.h"

#include "app/ZelkorDlg.h"

#include <set>

namespace {

const char* RegionName(const CZelkorDlg& dlg, DWORD nAddr) {
    // Passing zero for the other sizes makes the shared range check answer for one region at a
    // time.
    auto In = [&](DWORD nIdCount, DWORD nCfgCount, DWORD nDataSize, DWORD nProgSize) {
        return IsHexAddressInChip(dlg.m_nAlgorithm, nProgSize, nIdCount, nCfgCount, nDataSize, nAddr);
    };
    if (In(0, 0, 0, dlg.m_nProgSize))
        return IsSerialEeprom(dlg.m_nAlgorithm) ? "EEPROM" : "program memory";
    if (In(dlg.m_nIdCount, 0, 0, 0))
        return "ID";
    if (In(0, dlg.m_nCfgCount, 0, 0))
        return "configuration";
    if (In(0, 0, dlg.m_nDataSize, 0))
        return "data EEPROM";
    return "outside the chip";
}

bool IsInChip(const CZelkorDlg& dlg, DWORD nAddr) {
    return IsHexAddressInChip(dlg.m_nAlgorithm, dlg.m_nProgSize, dlg.m_nIdCount, dlg.m_nCfgCount,
                              dlg.m_nDataSize, nAddr);
}

// HEX byte addresses of the configuration words the chip takes.
std::vector<DWORD> ConfigWordAddresses(const CZelkorDlg& dlg) {
    std::vector<DWORD> words;
    // The 12-bit family gets one word whatever m_nCfgCount says. The others step by two because
    // HEX addresses count bytes: the fourth word lies 6 above the first. An algorithm of no listed
    // family yields an empty list.
    if (IsPic12Bit(dlg.m_nAlgorithm))
        words.push_back(kHexCfg12Bit);
    else if (IsPic14Bit(dlg.m_nAlgorithm))
        for (DWORD i = 0; i < dlg.m_nCfgCount; ++i)
            words.push_back(kHexCfg14Bit + 2 * i);
    else if (IsPic18(dlg.m_nAlgorithm))
        for (DWORD i = 0; i < dlg.m_nCfgCount; ++i)
            words.push_back((DWORD{kPic18UpperCfg} << 16) + 2 * i);
    return words;
}

} // namespace

bool ListHexRecords(const CZelkorDlg& dlg, std::FILE* pOut) {
    const CHexText& text = dlg.m_hexText;
    std::set<DWORD> seen;
    // Upper part of the address, kept for all following data records until another type 2 or type
    // 4 record replaces it.
    DWORD nBase = 0;
    bool bFits = true;
    int nPos = 0;
    while (nPos < static_cast<int>(text.Size())) {
        if (const int nBlank = text.LineEndLength(nPos)) {
            nPos += nBlank;
            continue;
        }
        const CHexFileRecord record(text, nPos);
        // Text that is no record ends the walk, but the records before it still count for the
        // result and the configuration check.
        if (!record.IsRecord())
            break;
        const int nLine = text.LineNumber(nPos);
        if (record.Type() == 1)
            break;
        if (record.Type() == 2 || record.Type() == 4) {
            nBase = record.BaseValue();
        } else if (record.IsData() && record.Count() > 0) {
            const DWORD nAddr = nBase + record.AddrField();
            // Inclusive end: 16 bytes at 0x0010 give 0x0010-0x001F. The test for a count above
            // zero keeps the subtraction from falling below nAddr.
            const DWORD nLast = nAddr + static_cast<DWORD>(record.Count()) - 1;
            std::string strNotes;
            DWORD nOutsideFrom = 0, nOutsideCount = 0;
            bool bOverlap = false;
            for (DWORD a = nAddr; a <= nLast; ++a) {
                if (!IsInChip(dlg, a)) {
                    if (nOutsideCount == 0)
                        nOutsideFrom = a;
                    ++nOutsideCount;
                }
                // The insert stands left of the || so that it runs for every address, even once an
                // overlap is known.
                bOverlap = !seen.insert(a).second || bOverlap;
            }
            if (nOutsideCount) {
                bFits = false;
                char sz[80];
                std::snprintf(sz, sizeof sz, "; %u byte(s) outside the chip from 0x%06X",
                              static_cast<unsigned>(nOutsideCount), static_cast<unsigned>(nOutsideFrom));
                strNotes += sz;
            }
            if (record.Count() % 2 || nAddr % 2)
                strNotes += "; odd record";
            if (bOverlap)
                strNotes += "; overlaps an earlier record";
            // The region is that of the first byte; a record running past it shows that only
            // through the notes.
            std::fprintf(pOut, "line %d: 0x%06X-0x%06X %s%s\n", nLine, static_cast<unsigned>(nAddr),
                         static_cast<unsigned>(nLast), RegionName(dlg, nAddr), strNotes.c_str());
        }
        nPos = record.NextPos();
    }
    for (DWORD nCfg : ConfigWordAddresses(dlg))
        if (!seen.count(nCfg) || !seen.count(nCfg + 1))
            std::fprintf(pOut, "configuration word at 0x%06X is missing\n", static_cast<unsigned>(nCfg));
    return bFits;
}
