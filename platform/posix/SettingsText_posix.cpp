#include "platform/SettingsText.h"

// The file is kept in UTF-8 here: nothing to convert.
std::string Utf8FromSettingsText(const std::string& strStored) {
    return strStored;
}

std::string SettingsTextFromUtf8(const std::string& strValue) {
    return strValue;
}
