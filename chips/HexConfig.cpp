#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "platform/FileMapping.h"

EConfigDecode CZelkorDlg::DecodeHexFileConfig(std::vector<CConfigLine>& lines) {
    lines.clear();
    if (m_nChipIndex >= kChipCount || !FindChipConfig(m_nChipIndex))
        return EConfigDecode::kNoTable;
    // The file name is the edit's first line, as the HEX check takes it.
    std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    strPath = strPath.substr(0, strPath.find_first_of("\r\n"));
    // Only the configuration words are kept: the file's other bytes cost no memory.
    CFileMapping file;
    std::map<uint32_t, BYTE> bytes;
    const HexAddressRanges configRanges = ConfigByteRanges(m_nChipIndex);
    if (strPath.empty() || !file.OpenReadOnly(strPath) ||
        !ParseHexImage(std::string_view(file.Data(), file.Size()), bytes, &configRanges))
        return EConfigDecode::kBadFile;
    return DecodeConfig(m_nChipIndex, bytes, lines);
}
