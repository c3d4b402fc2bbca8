// The settings file Zelkor.ini: key=value entries separated by CR LF, searched byte by byte.
#include "app/ZelkorDlg.h"

#include "platform/Directory.h"
#include "platform/Files.h"
#include "platform/SettingsText.h"

#include <cstdio>

namespace {

const char kSettingsOpenFailed[] = TR_NOOP("Не могу открыть файл Zelkor.ini для чтения");

// The file holds a few short lines. Anything far larger is not a settings file, and is neither
// read nor grown; one that is not a regular file (a FIFO, a device) is refused as well.
constexpr size_t kSettingsMaxBytes = size_t{1} << 20;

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

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

std::string TrimBlanks(const std::string& str) {
    size_t nBegin = 0, nEnd = str.size();
    while (nBegin < nEnd && IsBlank(str[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsBlank(str[nEnd - 1]))
        --nEnd;
    return str.substr(nBegin, nEnd - nBegin);
}

bool EqualsIgnoringCase(const std::string& strA, const std::string& strB) {
    if (strA.size() != strB.size())
        return false;
    for (size_t i = 0; i < strA.size(); ++i) {
        const auto chA = static_cast<unsigned char>(strA[i]), chB = static_cast<unsigned char>(strB[i]);
        if ((chA >= 'A' && chA <= 'Z' ? chA + 32 : chA) != (chB >= 'A' && chB <= 'Z' ? chB + 32 : chB))
            return false;
    }
    return true;
}

// The port keys are edited by hand, so they are found line by line: a line is ended by CR, LF or
// both, blanks around the key and the value do not count, nor does the case of the key. The first
// line with the key counts. Gives the value's place on its line (after the "=", up to the line end).
bool FindPortKeyLine(const std::string& strFile, const std::string& strKey, size_t& nValue,
                     size_t& nValueEnd) {
    size_t nLine = 0;
    // An editor's byte-order mark does not belong to the first key.
    if (strFile.compare(0, 3, "\xEF\xBB\xBF") == 0)
        nLine = 3;
    while (nLine < strFile.size()) {
        size_t nEnd = strFile.find_first_of("\r\n", nLine);
        if (nEnd == std::string::npos)
            nEnd = strFile.size();
        const size_t nEquals = strFile.find('=', nLine);
        if (nEquals < nEnd &&
            EqualsIgnoringCase(TrimBlanks(strFile.substr(nLine, nEquals - nLine)), strKey)) {
            nValue = nEquals + 1;
            nValueEnd = nEnd;
            return true;
        }
        nLine = nEnd + 1;
    }
    return false;
}

} // namespace

std::string CZelkorDlg::SettingsPath() const {
    return m_strSettingsPath.empty() ? JoinPath(m_szAppDir, "Zelkor.ini") : m_strSettingsPath;
}

int CZelkorDlg::SettingsValue(std::string strKey, std::string& strValue, int bWrite) {
    // Without a settings file nothing is found and every write is taken and forgotten.
    if (m_bSettingsOff || (m_bSettingsReadOnly && bWrite))
        return bWrite ? 1 : 0;
    const std::string strPath = SettingsPath();

    // A missing file is created empty, by a read as well; read-only, a missing file has no keys.
    std::string strFile;
    if (m_bSettingsReadOnly && PathIsMissing(strPath))
        return 0;
    if (m_bSettingsReadOnly ? !ReadRegularFile(strPath, strFile, kSettingsMaxBytes)
                            : !ReadOrCreateFile(strPath, strFile, kSettingsMaxBytes)) {
        SettingsFileFailed();
        return 0;
    }

    const size_t nValue = FindValueStart(strFile, strKey);
    // A value ends at the first CR or LF, or at the end of the file: a line that an editor ended
    // with an LF alone does not run on into the entries after it.
    const size_t nValueEnd = nValue == std::string::npos ? nValue : strFile.find_first_of("\r\n", nValue);

    if (!bWrite) {
        if (nValue == std::string::npos)
            return 0;
        strValue = Utf8FromSettingsText(
            strFile.substr(nValue, nValueEnd == std::string::npos ? std::string::npos : nValueEnd - nValue));
        return 1;
    }

    // The value is stored in the file's own text (the code page of Windows installations).
    const std::string strStored = SettingsTextFromUtf8(strValue);
    std::string strNew;
    if (nValue != std::string::npos) {
        // Replace the old value; everything from its CR on stays as it was. An LF alone after it
        // becomes CR LF, the line end that every reader of the file knows.
        strNew = strFile.substr(0, nValue) + strStored;
        if (nValueEnd != std::string::npos && strFile[nValueEnd] == '\n')
            strNew.append("\r\n").append(strFile, nValueEnd + 1, std::string::npos);
        else if (nValueEnd != std::string::npos)
            strNew.append(strFile, nValueEnd, std::string::npos);
    } else {
        strNew = strFile;
        if (!strNew.empty())
            strNew += "\r\n";
        strNew += strKey + "=" + strStored;
    }

    // The new content replaces the file in one step, so that a failure never leaves it cut short.
    if (strNew != strFile && (strNew.size() > kSettingsMaxBytes || !WriteFileAtomically(strPath, strNew))) {
        SettingsFileFailed();
        return 0;
    }
    return 1;
}

void CZelkorDlg::SettingsFileFailed() {
    ++m_nSettingsFailures;
    ShowBox(Tr(kSettingsOpenFailed), kBoxOk);
}

void CZelkorDlg::SaveSettings() {
    if (m_nChipIndex != 0xFFFF) {
        char szIndex[16];
        std::snprintf(szIndex, sizeof szIndex, "%03d", static_cast<int>(m_nChipIndex));
        std::string strIndex = szIndex;
        SettingsValue("ptype", strIndex, 1);
    }

    // An empty edit leaves the stored path as it was, and so does a path with a line break, which
    // the file cannot hold as one value.
    std::string strPath = m_pHost->GetControlText(IDC_HEX_EDIT);
    if (strPath.empty() || HasLineBreak(strPath))
        return;
    SettingsValue("hex_pass", strPath, 1);
}

int CZelkorDlg::ReadPortSetting(const std::string& strKey, std::string& strValue,
                                std::string* pstrRaw) const {
    // Only read: looking a port up neither creates the file nor asks anything.
    std::string strFile;
    if (m_bSettingsOff || !ReadRegularFile(SettingsPath(), strFile, kSettingsMaxBytes))
        return 0;
    size_t nValue = 0, nValueEnd = 0;
    if (!FindPortKeyLine(strFile, strKey, nValue, nValueEnd))
        return 0;
    const std::string strRaw = strFile.substr(nValue, nValueEnd - nValue);
    strValue = TrimBlanks(strRaw);
    if (pstrRaw)
        *pstrRaw = strRaw;
    return 1;
}

int CZelkorDlg::WritePortSetting(const std::string& strKey, const std::string& strValue) {
    if (m_bSettingsOff || m_bSettingsReadOnly)
        return 1;
    const std::string strPath = SettingsPath();
    std::string strFile;
    if (!ReadOrCreateFile(strPath, strFile, kSettingsMaxBytes)) {
        SettingsFileFailed();
        return 0;
    }
    std::string strNew;
    size_t nValue = 0, nValueEnd = 0;
    if (FindPortKeyLine(strFile, strKey, nValue, nValueEnd)) {
        // Only the value changes; the key as written and every other byte stay.
        strNew = strFile.substr(0, nValue) + strValue + strFile.substr(nValueEnd);
    } else {
        // Appended as the settings routine appends, without an empty line after a final line end.
        strNew = strFile;
        if (!strNew.empty() && strNew.back() != '\n')
            strNew += "\r\n";
        strNew += strKey + "=" + strValue;
    }
    if (strNew != strFile && (strNew.size() > kSettingsMaxBytes || !WriteFileAtomically(strPath, strNew))) {
        SettingsFileFailed();
        return 0;
    }
    return 1;
}
