#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "platform/FileMapping.h"

EConfigDecode CZelkorDlg::DecodeHexFileConfig(std::vector<CConfigLine>& lines) {
    lines.clear();
    if (m_nChipIndex >= kChipCount || !FindChipConfig(m_nChipIndex))
        return EConfigDecode::kNoTable;
    // The file name is the edit's text; one with a line break is refused, as the HEX check does.
    const std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    // Only the configuration words are kept: the file's other bytes cost no memory.
    CFileMapping file;
    std::map<uint32_t, BYTE> bytes;
    const HexAddressRanges configRanges = ConfigByteRanges(m_nChipIndex);
    if (strPath.empty() || HasLineBreak(strPath) || !file.OpenReadOnly(strPath) ||
        !ParseHexImage(std::string_view(file.Data(), file.Size()), bytes, &configRanges))
        return EConfigDecode::kBadFile;
    return DecodeConfig(m_nChipIndex, bytes, lines);
}
