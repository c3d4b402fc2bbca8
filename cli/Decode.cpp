#include "cli/Decode.h"

#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "hex/HexRecord.h"
#include "platform/Directory.h"
#include "platform/Files.h"

#include <cstdio>
#include <vector>

int RunDecode(const CCliOptions& o) {
    const std::string strReason = NoConfigTableReason(o.nChip);
    if (!strReason.empty()) {
        std::fprintf(stderr, "zelkor-cli: decode: %s\n", strReason.c_str());
        return 2;
    }
    std::string strText;
    std::map<uint32_t, BYTE> bytes;
    if (!ReadWholeFile(o.strHexPath, strText)) {
        std::fprintf(stderr, "zelkor-cli: decode: cannot read '%s'\n", o.strHexPath.c_str());
        return 1;
    }
    if (!ParseHexImage(strText, bytes)) {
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

bool WriteReadConfig(int nChipIndex, const std::map<uint32_t, BYTE>& bytes, const std::string& strReportPath,
                     std::string& strWritten) {
    std::vector<CConfigLine> lines;
    DecodeConfig(nChipIndex, bytes, lines);
    const size_t nSlash = strReportPath.find_last_of("/\\");
    strWritten =
        JoinPath(nSlash == std::string::npos ? "" : strReportPath.substr(0, nSlash), "Read-config.txt");
    // Made anew beside the report, as the report is: a link planted at the name is replaced, not
    // written through.
    if (!WriteFileAtomically(strWritten, FormatConfigTable(lines, "not read from the chip"), false)) {
        std::fprintf(stderr, "zelkor-cli: cannot write '%s'\n", strWritten.c_str());
        return false;
    }
    return true;
}
