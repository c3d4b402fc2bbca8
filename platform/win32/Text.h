// UTF-8 inside the program, UTF-16 at every Windows call.
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string& str);
std::string Utf8FromWide(const std::wstring& wstr);

// One argument of a command line, quoted so that the C runtime of the program started splits it
// back as it was.
std::wstring QuoteCommandLineArgument(const std::wstring& wstrArg);
