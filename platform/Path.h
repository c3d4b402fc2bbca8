// Paths inside the program are UTF-8 strings; every file call takes a std::filesystem::path made
// from one with the system's own conversion (UTF-16 on Windows, the bytes as they are on POSIX),
// so that a path with any letters reaches the file it names. A narrow std::string given straight
// to the standard library would be read in the ANSI code page on Windows.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path PathFromUtf8(const std::string& str) {
    return std::filesystem::path(std::u8string(str.begin(), str.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string str = path.u8string();
    return std::string(str.begin(), str.end());
}
