#include "cli/ReadOutput.h"

#include "app/ZelkorDlg.h"
#include "cli/Decode.h"
#include "cli/FileErrors.h"
#include "cli/HexImage.h"
#include "platform/Directory.h"
#include "platform/Files.h"
#include "platform/Path.h"
#include "platform/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

// Writes strData to strPath whole: into a temporary file beside it, renamed over it when complete.
// Empty, or why it could not.
std::string WriteWhole(const std::string& strPath, const std::string& strData) {
    const std::string strTemp = strPath + ".part";
    // The temporary is made anew: whatever holds its name (one a killed run left, a link somebody
    // put there) is removed first, never written through.
    std::error_code ec;
    std::filesystem::remove(PathFromUtf8(strTemp), ec);
    if (!CreateFileWhole(strTemp, strData))
        return std::strerror(errno);
    std::filesystem::rename(PathFromUtf8(strTemp), PathFromUtf8(strPath), ec);
    if (ec)
        std::filesystem::remove(PathFromUtf8(strTemp), ec);
    return ec ? ec.message() : std::string();
}

bool CannotWrite(const std::string& strPath, const std::string& strWhy) {
    std::fprintf(stderr, "zelkor-cli: cannot write '%s': %s\n", strPath.c_str(), strWhy.c_str());
    return false;
}

// -o - and -o DEVICE: the report (or the image) and then the configuration written into the
// stream; strName names it in an error.
bool WriteToStream(const CCliOptions& o, const CZelkorDlg& dlg, const CHexImage& image,
                   const std::string& strTempReport, std::FILE* pOut, const std::string& strName) {
    std::string strData;
    if (o.bHexFormat)
        strData = image.Format(dlg.m_chip.nAlgorithm, dlg.m_chip.nProgSize, o.bSkipBlank);
    else if (!ReadWholeFile(strTempReport, strData))
        return CannotWrite(strName, "the report cannot be read back: " + std::string(std::strerror(errno)));
    // The report's last line has no line end of its own.
    if (o.bDecode) {
        if (!strData.empty() && strData.back() != '\n')
            strData += '\n';
        strData += ReadConfigText(dlg.m_nChipIndex, image.m_bytes);
    }
    std::fwrite(strData.data(), 1, strData.size(), pOut);
    if (std::fflush(pOut) != 0 || std::ferror(pOut))
        return CannotWrite(strName, std::strerror(errno));
    return true;
}

// A device, FIFO or socket named by -o is written into as standard output is, never replaced.
bool WriteToDevice(const CCliOptions& o, const CZelkorDlg& dlg, const CHexImage& image,
                   const std::string& strTempReport) {
    std::FILE* pOut = std::fopen(o.strOutPath.c_str(), "wb");
    if (!pOut)
        return CannotWrite(o.strOutPath, std::strerror(errno));
    bool bOk = WriteToStream(o, dlg, image, strTempReport, pOut, o.strOutPath);
    if (std::fclose(pOut) != 0 && bOk)
        bOk = CannotWrite(o.strOutPath, std::strerror(errno));
    return bOk;
}

// The report or image in its file; its path in strReport.
bool WriteToFile(const CCliOptions& o, const CZelkorDlg& dlg, const CHexImage& image,
                 const std::string& strTempReport, std::string& strReport) {
    strReport = dlg.m_strReportPath;
    if (strReport.empty())
        strReport = JoinPath(dlg.m_szAppDir, "Read.txt");
    if (o.bHexFormat) {
        strReport = o.strOutPath.empty() ? JoinPath(dlg.m_szAppDir, "Read.hex") : o.strOutPath;
        const std::string strWhy =
            WriteWhole(strReport, image.Format(dlg.m_chip.nAlgorithm, dlg.m_chip.nProgSize, o.bSkipBlank));
        return strWhy.empty() || CannotWrite(strReport, strWhy);
    }
    if (o.strOutPath.empty())
        return true;
    std::error_code ec;
    std::filesystem::rename(PathFromUtf8(strTempReport), PathFromUtf8(o.strOutPath), ec);
    strReport = o.strOutPath;
    if (ec)
        return CannotWrite(strReport, ec.message());
    if (o.bOpenReport && !StartTextEditor(strReport))
        std::fprintf(stderr, "zelkor-cli: no text editor could be started; the report is %s\n",
                     std::filesystem::absolute(strReport, ec).string().c_str());
    return true;
}

} // namespace

bool IsStreamTarget(const std::string& strPath) {
#ifdef _WIN32
    // Windows has no device or FIFO under a file's name in a folder.
    (void)strPath;
    return false;
#else
    if (strPath.empty() || strPath == "-")
        return false;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(strPath, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
           !std::filesystem::is_directory(st);
#endif
}

// read -o and read --format hex: the report is built beside the file and renamed over it once
// complete (the HEX image comes from the read's bytes, its report is only a temporary beside it);
// the editor, if asked for, opens the finished file. With -o - the report is built in the
// system's temporary folder and copied to standard output, and so it is for a device or a FIFO.
std::string TempReportPath(const CCliOptions& o, const std::string& strAppDir) {
    if (!o.IsOperation(EOperation::kRead) || (o.strOutPath.empty() && !o.bHexFormat))
        return std::string();
    if (o.bOutStdout || IsStreamTarget(o.strOutPath)) {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        return Utf8FromPath((ec ? PathFromUtf8(strAppDir) : temp) /
                            ("zelkor-read-" + std::to_string(ProcessNumber()) + ".txt.part"));
    }
    return (o.strOutPath.empty() ? JoinPath(strAppDir, "Read.hex") : o.strOutPath) +
           (o.bHexFormat ? ".report.part" : ".part");
}

int FinishRead(const CCliOptions& o, const CZelkorDlg& dlg, const CHexImage& image,
               const std::string& strTempReport) {
    if (o.bOutStdout)
        return WriteToStream(o, dlg, image, strTempReport, stdout, "-") ? kExitDone : kExitFailed;
    if (IsStreamTarget(o.strOutPath))
        return WriteToDevice(o, dlg, image, strTempReport) ? kExitDone : kExitFailed;
    std::string strReport, strConfig;
    if (!WriteToFile(o, dlg, image, strTempReport, strReport))
        return kExitFailed;
    if (o.bDecode && !WriteReadConfig(dlg.m_nChipIndex, image.m_bytes, strReport, strConfig))
        return kExitFailed;
    if (o.nVerbosity >= 0)
        std::printf("%s\n", strReport.c_str());
    if (o.nVerbosity >= 0 && o.bDecode)
        std::printf("%s\n", strConfig.c_str());
    return kExitDone;
}
