#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "platform/Files.h"

EConfigDecode CZelkorDlg::DecodeHexFileConfig(std::vector<CConfigLine>& lines) {
    lines.clear();
    if (m_nChipIndex >= kChipCount || !FindChipConfig(m_nChipIndex))
        return EConfigDecode::kNoTable;
    // The file name is the edit's first line, as the HEX check takes it.
    std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    strPath = strPath.substr(0, strPath.find_first_of("\r\n"));
    std::string strText;
    std::map<uint32_t, BYTE> bytes;
    if (strPath.empty() || !ReadWholeFile(strPath, strText) || !ParseHexImage(strText, bytes))
        return EConfigDecode::kBadFile;
    return DecodeConfig(m_nChipIndex, bytes, lines);
}
