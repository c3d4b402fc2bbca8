// The text of the settings file. On Windows its values are kept in the single-byte code page of
// the installations that wrote it (Windows-1251); on POSIX the file holds UTF-8 and the values
// pass unchanged. Inside the program every value is UTF-8.
#pragma once

#include <string>

// A stored value as UTF-8. A value that is valid UTF-8 and holds bytes above 0x7F is taken as
// UTF-8 (written so because the code page lacks one of its characters, or by an editor); any
// other is read in the code page.
std::string Utf8FromSettingsText(const std::string& strStored);
// The bytes to store for a UTF-8 value: its code-page form, or the UTF-8 itself where the code page
// lacks one of its characters or where that form would read back as UTF-8.
std::string SettingsTextFromUtf8(const std::string& strValue);
