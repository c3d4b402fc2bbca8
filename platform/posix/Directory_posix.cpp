#include "platform/Directory.h"

#include <cerrno>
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
