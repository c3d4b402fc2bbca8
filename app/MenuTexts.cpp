/*
 * Builds the wording of the right-click menu, the configuration table and the device dialog, so
 * that a front end only has to display finished strings. Nothing is cached: a call passes its text
 * through Tr again and returns a new string. WithPort then puts the port number into the two port
 * texts.
 */
#include "app/MenuTexts.h"

#include "app/Translate.h"
#include "chips/Catalogue.h"
#include "chips/Family.h"

namespace {

// A text with one "%d" for the port number.
std::string WithPort(const char* pszText, int nPort) {
    std::string str = pszText;
    // The number goes in after translation, so a translated text must keep its "%d". Only the
    // first one is replaced, and a text without it comes back unchanged.
    const size_t nAt = str.find("%d");
    if (nAt != std::string::npos)
        str.replace(nAt, 2, std::to_string(nPort));
    return str;
}

} // namespace

const char* const kMenuAbout = "&About Zelkor...";

std::string AssignPortMenuText(int nPort) {
    return WithPort(Tr("Назначить устройство для COM%d..."), nPort);
}

std::string HexConfigMenuText() {
    return Tr("Конфигурация HEX файла...");
}

std::string HexConfigTitle(const std::string& strChip) {
    return Tr("Конфигурация HEX файла: ") + strChip;
}

std::string HexConfigResultText(EConfigDecode result, int nChip, const std::string& strHexPath) {
    // ChipRow is called only for an index inside the catalogue; with no chip picked the name stays
    // empty.
    const bool bChip = nChip >= 0 && nChip < kChipCount;
    const std::string strChip = bChip ? ChipRow(nChip).pszName : "";
    switch (result) {
    case EConfigDecode::kDecoded:
        break;
    case EConfigDecode::kNoTable:
        // Must come before the ChipRow call below, which needs a valid index.
        if (!bChip)
            return Tr("Укажите тип микроконтролера!");
        return strChip + Tr(": нет таблицы конфигурации") +
               (IsPic(ChipRow(nChip).nAlgorithm) ? Tr(" (gputils не описывает эту микросхему).")
                                                 : Tr(" (не PIC)."));
    case EConfigDecode::kNoConfigInFile:
        return Tr("В HEX файле нет слова конфигурации ") + strChip + ".";
    case EConfigDecode::kBadFile:
        return Tr("HEX файл не читается или не является файлом Intel HEX:\n") + strHexPath;
    }
    // Reached for kDecoded, where there is nothing to report.
    return std::string();
}

std::string PortDeviceTitle(int nPort) {
    return WithPort(Tr("Устройство для COM%d"), nPort);
}

std::string PortDeviceListLabel() {
    return Tr("Найденные устройства:");
}

std::string PortDevicePathLabel() {
    return Tr("Путь к устройству:");
}

std::string DescribeSerialDevice(const CSerialDeviceInfo& info) {
    std::string strLine = info.strPath;
    if (!info.strTarget.empty())
        strLine += " → " + info.strTarget;
    // Vendor and model share one pair of brackets: "A" and "B" give " (A B)", one alone gives "
    // (A)", neither gives no brackets.
    std::string strWhat = info.strVendor;
    if (!info.strModel.empty()) {
        if (!strWhat.empty())
            strWhat += " ";
        strWhat += info.strModel;
    }
    if (!strWhat.empty())
        strLine += " (" + strWhat + ")";
    if (!info.bAccessible)
        strLine += Tr(" — нет доступа");
    return strLine;
}

std::string HexConfigMissingText() {
    return Tr("нет в файле");
}
