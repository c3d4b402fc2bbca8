#include "app/ZelkorDlg.h"
#include "chips/Catalogue.h"
#include "platform/Files.h"

EConfigDecode CZelkorDlg::DecodeHexFileConfig(std::vector<CConfigLine>& lines) {
    lines.clear();
    if (m_nChipIndex >= kChipCount || !FindChipConfig(m_nChipIndex))
        return EConfigDecode::kNoTable;
    // The file name is the edit's text; one with a line break is refused, as the HEX check does.
    const std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    std::string strText;
    std::map<uint32_t, BYTE> bytes;
    if (strPath.empty() || HasLineBreak(strPath) || !ReadWholeFile(strPath, strText) ||
        !ParseHexImage(strText, bytes))
        return EConfigDecode::kBadFile;
    return DecodeConfig(m_nChipIndex, bytes, lines);
}
