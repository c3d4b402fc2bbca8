/*
 * Turns a chip's configuration words into a readable table, either from a HEX file to standard
 * output or from bytes just read into a text file. Both paths first narrow the data to
 * ConfigByteRanges, then pass it through DecodeConfig and FormatConfigTable; they differ in the
 * wording given for words that are absent.
 */
#include "cli/Decode.h"

#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "cli/FileErrors.h"
#include "hex/HexRecord.h"
#include "platform/Directory.h"
#include "platform/FileMapping.h"
#include "platform/Files.h"

#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

// The chip is checked before the file is opened, so a chip without a table gives 2 even when the
// path is bad too.
int RunDecode(const CCliOptions& o) {
    const std::string strReason = NoConfigTableReason(o.nChip);
    if (!strReason.empty()) {
        std::fprintf(stderr, "zelkor-cli: decode: %s\n", strReason.c_str());
        return 2;
    }
    // Only the configuration words are kept: the file's other bytes cost no memory.
    CFileMapping file;
    std::map<uint32_t, BYTE> bytes;
    if (!file.OpenReadOnly(o.strHexPath)) {
        const std::string strWhy = WhyNotReadable(o.strHexPath);
        std::fprintf(stderr, "zelkor-cli: decode: cannot read '%s'%s%s\n", o.strHexPath.c_str(),
                     strWhy.empty() ? "" : ": ", strWhy.c_str());
        return 1;
    }
    // The parser works on a view into the mapping, so file must stay open until it returns.
    const HexAddressRanges configRanges = ConfigByteRanges(o.nChip);
    if (!ParseHexImage(std::string_view(file.Data(), file.Size()), bytes, &configRanges)) {
        std::fprintf(stderr, "zelkor-cli: decode: '%s' is not a valid Intel HEX file\n",
                     o.strHexPath.c_str());
        return 1;
    }
    std::vector<CConfigLine> lines;
    if (DecodeConfig(o.nChip, bytes, lines) != EConfigDecode::kDecoded) {
        std::fprintf(stderr, "zelkor-cli: decode: '%s' holds no configuration word of %s\n",
                     o.strHexPath.c_str(), ChipRow(o.nChip).pszName);
        return 1;
    }
    std::fputs(FormatConfigTable(lines, "not in the file").c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

std::string ReadConfigText(int nChipIndex, const CHexBytes& bytes) {
    std::map<uint32_t, BYTE> config;
    // nEnd is exclusive. Addresses that were not read stay out of the map instead of getting a
    // made-up value.
    for (const auto& [nFirst, nEnd] : ConfigByteRanges(nChipIndex))
        for (uint32_t nAddr = nFirst; nAddr < nEnd; ++nAddr)
            if (BYTE by = 0; bytes.Get(nAddr, by))
                config[nAddr] = by;
    // DecodeConfig's result is not looked at here: the lines are formatted whatever it returns.
    std::vector<CConfigLine> lines;
    DecodeConfig(nChipIndex, config, lines);
    return FormatConfigTable(lines, "not read from the chip");
}

bool WriteReadConfig(int nChipIndex, const CHexBytes& bytes, const std::string& strReportPath,
                     std::string& strWritten) {
    // Beside the report, named after it: Read.txt gives Read-config.txt, x.hex x-config.txt.
    const size_t nSlash = strReportPath.find_last_of("/\\");
    const size_t nNameAt = nSlash == std::string::npos ? 0 : nSlash + 1;
    const size_t nDot = strReportPath.find_last_of('.');
    // A dot counts as an extension only after the first character of the name, so ".hex" and
    // "a.b/out" keep their whole names. For "out/Read.txt" the name starts at 4 and the stem ends
    // at 8, giving "Read-config.txt" in "out".
    const size_t nStemEnd = nDot == std::string::npos || nDot <= nNameAt ? strReportPath.size() : nDot;
    // Set before writing, so after a failure strWritten holds the path that was tried.
    strWritten = JoinPath(strReportPath.substr(0, nSlash == std::string::npos ? 0 : nSlash),
                          strReportPath.substr(nNameAt, nStemEnd - nNameAt) + "-config.txt");
    // Made anew beside the report, as the report is: a link planted at the name is replaced, not
    // written through.
    if (!WriteFileAtomically(strWritten, ReadConfigText(nChipIndex, bytes), false)) {
        std::fprintf(stderr, "zelkor-cli: cannot write '%s'\n", strWritten.c_str());
        return false;
    }
    return true;
}
