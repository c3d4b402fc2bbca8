// Reading a whole file needs nothing of the operating system beyond the standard library.
#include "platform/Files.h"
#include "platform/Path.h"

#include <fstream>
#include <iterator>

bool ReadWholeFile(const std::string& strPath, std::string& strContent) {
    strContent.clear();
    std::ifstream in(PathFromUtf8(strPath), std::ios::binary);
    if (!in)
        return false;
    strContent.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        strContent.clear();
        return false;
    }
    return true;
}
