/*
 * Finds out why a path cannot be read or written by trying it and turning the resulting errno into
 * text.
 */
#include "cli/FileErrors.h"

#include "platform/Files.h"
#include "platform/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include "platform/win32/Text.h"

#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

std::FILE* OpenFile(const std::string& strPath, const char* pszMode) {
#ifdef _WIN32
    return _wfopen(WideFromUtf8(strPath).c_str(), WideFromUtf8(pszMode).c_str());
#else
    return std::fopen(strPath.c_str(), pszMode);
#endif
}

} // namespace

int ProcessNumber() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

std::string WhyNotReadable(const std::string& strPath) {
    std::error_code ec;
    // Tested separately because fopen can succeed on a directory on some systems. The error_code
    // overload keeps a failed lookup from throwing.
    if (std::filesystem::is_directory(PathFromUtf8(strPath), ec))
        return std::strerror(EISDIR);
    std::FILE* pFile = OpenFile(strPath, "rb");
    if (!pFile)
        return std::strerror(errno);
    std::fclose(pFile);
    return std::string();
}

std::string WhyNotWritable(const std::string& strPath) {
    // The process number keeps parallel runs from sharing a probe.
    const std::string strProbe = strPath + "." + std::to_string(ProcessNumber()) + ".probe";
    // EEXIST means only that the probe's name is taken, so it is not reported as an obstacle.
    if (!CreateFileWhole(strProbe, ""))
        return errno == EEXIST ? std::string() : std::string(std::strerror(errno));
    std::error_code ec;
    std::filesystem::remove(PathFromUtf8(strProbe), ec);
    return std::string();
}
