#include "sim/SimStateFile.h"

#include "platform/Path.h"

#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <unistd.h>
#endif

bool CanUseStateFile(const std::string& strPath, std::string& strWhy) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = PathFromUtf8(strPath);
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status)) {
        // Anything else (a FIFO, a device) would hang the read or never keep the chip.
        if (!fs::is_regular_file(status)) {
            strWhy = "not a regular file";
            return false;
        }
        // Opened for update, which leaves the file as it is.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!file) {
            strWhy = "cannot be opened for reading and writing";
            return false;
        }
        return true;
    }
    if (ec && ec != std::errc::no_such_file_or_directory) {
        strWhy = ec.message();
        return false;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) {
        strWhy = "no such folder";
        return false;
    }
#ifndef _WIN32
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        strWhy = "its folder is not writable";
        return false;
    }
#endif
    return true;
}
