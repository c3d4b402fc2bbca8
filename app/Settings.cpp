// The settings file Zelkor.ini: key=value entries separated by CR LF, searched byte by byte.
#include "app/ZelkorDlg.h"

#include "platform/Directory.h"
#include "platform/Files.h"

#include <cstdio>

namespace {

const char kSettingsOpenFailed[] = "Не могу открыть файл Zelkor.ini для чтения";

// One forward pass over the file with a match counter. The key counts as found wherever its
// bytes stand directly before an "=", line starts or not; a byte that breaks a partial match is
// not tried again as the key's first byte. Returns the position just after the "=", or npos.
size_t FindValueStart(const std::string& strFile, const std::string& strKey) {
    size_t nMatched = 0;
    for (size_t nPos = 0; nPos < strFile.size(); ++nPos) {
        char ch = strFile[nPos];
        if (nMatched < strKey.size() && ch == strKey[nMatched])
            ++nMatched;
        else if (nMatched == strKey.size() && ch == '=')
            return nPos + 1;
        else
            nMatched = 0;
    }
    return std::string::npos;
}

} // namespace

int CZelkorDlg::SettingsValue(std::string strKey, std::string& strValue, int bWrite) {
    const std::string strPath = JoinPath(m_szAppDir, "Zelkor.ini");

    // A missing file is created empty, by a read as well.
    std::string strFile;
    if (!ReadOrCreateFile(strPath, strFile)) {
        m_pHost->ShowMessageBox(kSettingsOpenFailed, kBoxOk);
        return 0;
    }

    const size_t nValue = FindValueStart(strFile, strKey);
    // A value ends at the first CR or at the end of the file; an LF alone does not end it.
    const size_t nValueEnd = nValue == std::string::npos ? nValue : strFile.find('\r', nValue);

    if (!bWrite) {
        if (nValue == std::string::npos)
            return 0;
        strValue =
            strFile.substr(nValue, nValueEnd == std::string::npos ? std::string::npos : nValueEnd - nValue);
        return 1;
    }

    std::string strNew;
    if (nValue != std::string::npos) {
        // Replace the old value; everything from its CR on stays as it was.
        strNew = strFile.substr(0, nValue) + strValue;
        if (nValueEnd != std::string::npos)
            strNew.append(strFile, nValueEnd, std::string::npos);
    } else {
        strNew = strFile;
        if (!strNew.empty())
            strNew += "\r\n";
        strNew += strKey + "=" + strValue;
    }

    // The new content replaces the file in one step, so that a failure never leaves it cut short.
    if (strNew != strFile && !WriteFileAtomically(strPath, strNew)) {
        m_pHost->ShowMessageBox(kSettingsOpenFailed, kBoxOk);
        return 0;
    }
    return 1;
}

void CZelkorDlg::SaveSettings() {
    if (m_nChipIndex != 0xFFFF) {
        char szIndex[16];
        std::snprintf(szIndex, sizeof szIndex, "%03d", static_cast<int>(m_nChipIndex));
        std::string strIndex = szIndex;
        SettingsValue("ptype", strIndex, 1);
    }

    // An empty edit leaves the stored path as it was.
    std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    if (strPath.empty())
        return;
    SettingsValue("hex_pass", strPath, 1);
}
