// Names for the cases of parameterised tests, so that each case has a stable name that says what
// it is (ctest -R can pick it): "SPI 256x8" becomes SPI_256x8, an empty text Empty.
#pragma once

#include "chips/Catalogue.h"

#include <cctype>
#include <string>

inline std::string ParamName(const std::string& strText) {
    std::string strName;
    for (char ch : strText)
        strName += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    while (!strName.empty() && strName.back() == '_')
        strName.pop_back();
    return strName.empty() ? "Empty" : strName;
}

// The catalogue name of a chip index as a case name.
inline std::string ChipParamName(int nChip) {
    return ParamName(ChipRow(nChip).pszName);
}
