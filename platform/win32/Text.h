// UTF-8 inside the program, UTF-16 at every Windows call.
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string& str);
std::string Utf8FromWide(const std::wstring& wstr);
