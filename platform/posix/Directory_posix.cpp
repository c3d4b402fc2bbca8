/*
 * Finds the working and program directories through getcwd and /proc/self/exe, and joins paths as
 * plain text without normalizing them.
 */
#include "platform/Directory.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

bool GetCurrentDirectoryPath(std::string& strDir) {
    // No fixed limit: grow the buffer until the path fits.
    std::vector<char> buf(256);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) {
            strDir = buf.data();
            return true;
        }
        // Only ERANGE means the buffer was too small. Doubling from 256, the last try has 2097152
        // bytes.
        if (errno != ERANGE || buf.size() > (1u << 20))
            return false;
        buf.resize(buf.size() * 2);
    }
}

std::string JoinPath(const std::string& strDir, const std::string& strName) {
    if (strDir.empty())
        return strName;
    if (strDir.back() == '/')
        return strDir + strName;
    return strDir + "/" + strName;
}

bool GetProgramDirectory(std::string& strDir) {
    // The kernel's link to the program file, whatever the program was started as.
    std::vector<char> buf(PATH_MAX + 1);
    const ssize_t nLen = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    // readlink truncates silently and adds no terminator, so a result filling all PATH_MAX bytes
    // counts as cut off.
    if (nLen <= 0 || static_cast<size_t>(nLen) >= buf.size() - 1)
        return false;
    std::string strPath(buf.data(), static_cast<size_t>(nLen));
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos)
        return false;
    // A program at /app gives "/" rather than an empty string; /opt/app gives /opt.
    strDir = nSlash == 0 ? "/" : strPath.substr(0, nSlash);
    return true;
}
