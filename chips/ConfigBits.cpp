/*
 * Looks up a chip's configuration table by its catalogue name, decodes raw HEX bytes against it
 * and lays the result out as text. The tables are flat constant arrays: a chip names a run of
 * words, a word a run of settings and a setting a run of options, each by first index and count.
 * DecodeConfig walks these runs and fills the lines that ConfigLineCells and FormatConfigTable
 * then turn into cells and columns.
 */
#include "chips/ConfigBits.h"

#include "chips/Catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// kConfigOptions, kConfigSettings, kConfigWords and kChipConfigs, written by
// scripts/gen_config_table.py.
#include "chips/ConfigTable.inc"

// nDigits is a minimum width, padded with zeros: Hex(0x3F, 4) gives "003F".
std::string Hex(unsigned nValue, int nDigits) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%0*X", nDigits, nValue);
    return sz;
}

} // namespace

const CChipConfig* FindChipConfig(int nChipIndex) {
    if (nChipIndex < 0 || nChipIndex >= kChipCount)
        return nullptr;
    const char* pszName = ChipRow(nChipIndex).pszName;
    // Chips are joined to their tables by exact, case-sensitive name, so a name changed in the
    // catalogue must change in the table too.
    for (const CChipConfig& chip : kChipConfigs)
        if (std::strcmp(chip.pszChip, pszName) == 0)
            return &chip;
    return nullptr;
}

std::string NoConfigTableReason(int nChipIndex) {
    // An index outside the catalogue also gets a reason: its row has an empty name and no family,
    // so the text ends in "(not a PIC)".
    if (FindChipConfig(nChipIndex))
        return "";
    const CChipRow& row = ChipRow(nChipIndex);
    return std::string(row.pszName) + " has no configuration table" +
           (row.Traits().bPic ? " (gputils does not describe this chip)" : " (not a PIC)");
}

std::span<const CConfigWord> ConfigWords(const CChipConfig& chip) {
    // The spans view the constant arrays without copying, so they stay valid for the whole run.
    return std::span<const CConfigWord>(kConfigWords)
        .subspan(static_cast<size_t>(chip.nFirstWord), static_cast<size_t>(chip.nWords));
}

std::span<const CConfigSetting> ConfigSettings(const CConfigWord& word) {
    return std::span<const CConfigSetting>(kConfigSettings)
        .subspan(static_cast<size_t>(word.nFirstSetting), static_cast<size_t>(word.nSettings));
}

std::span<const CConfigOption> ConfigOptions(const CConfigSetting& setting) {
    return std::span<const CConfigOption>(kConfigOptions)
        .subspan(static_cast<size_t>(setting.nFirstOption), static_cast<size_t>(setting.nOptions));
}

std::vector<std::pair<uint32_t, uint32_t>> ConfigByteRanges(int nChipIndex) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    if (const CChipConfig* pChip = FindChipConfig(nChipIndex))
        for (const CConfigWord& word : ConfigWords(*pChip))
            ranges.emplace_back(word.nHexAddr, word.nHexAddr + static_cast<uint32_t>(word.nBytes));
    return ranges;
}

EConfigDecode DecodeConfig(int nChipIndex, const std::map<uint32_t, BYTE>& bytes,
                           std::vector<CConfigLine>& lines) {
    // Cleared before the table lookup, so a chip without a table leaves no lines of an earlier
    // decode.
    lines.clear();
    const CChipConfig* pChip = FindChipConfig(nChipIndex);
    if (!pChip)
        return EConfigDecode::kNoTable;
    bool bAny = false;
    for (const CConfigWord& word : ConfigWords(*pChip)) {
        CConfigLine line;
        line.strWord = word.pszName;
        line.nHexAddr = word.nHexAddr;
        // A word counts only whole: a PIC16 word with one of its bytes is missing too.
        line.bPresent = true;
        for (int i = 0; i < word.nBytes; ++i) {
            // Low byte first: 0xF2 at 0x400E and 0x3F at 0x400F make 0x3FF2.
            const auto it = bytes.find(word.nHexAddr + static_cast<uint32_t>(i));
            if (it == bytes.end())
                line.bPresent = false;
            else
                line.wValue = static_cast<WORD>(line.wValue | it->second << (8 * i));
        }
        if (!line.bPresent) {
            // Drops the byte that was found when only half of a word is there.
            line.wValue = 0;
            lines.push_back(line);
            continue;
        }
        bAny = true;
        for (const CConfigSetting& setting : ConfigSettings(word)) {
            CConfigLine settingLine = line;
            settingLine.strSetting = setting.pszName;
            settingLine.wMask = setting.wMask;
            // The bits stay in place, unshifted, because option values are stored that way: 0x3FF2
            // under mask 0x0003 gives 0x0002.
            settingLine.wBits = static_cast<WORD>(line.wValue & setting.wMask);
            for (const CConfigOption& option : ConfigOptions(setting))
                if (option.wValue == settingLine.wBits) {
                    settingLine.bMatched = true;
                    settingLine.strOption = option.pszName;
                    settingLine.strText = option.pszText;
                    break;
                }
            if (!settingLine.bMatched) {
                const int nDigits = word.nBytes * 2;
                settingLine.strOption = "0x" + Hex(settingLine.wBits, nDigits);
                settingLine.strText = "no option has these bits (mask 0x" + Hex(setting.wMask, nDigits) + ")";
            }
            lines.push_back(settingLine);
        }
    }
    // One whole word is enough for kDecoded; the absent ones stand in lines with bPresent false.
    return bAny ? EConfigDecode::kDecoded : EConfigDecode::kNoConfigInFile;
}

std::array<std::string, 4> ConfigLineCells(const CConfigLine& line, const std::string& strMissing) {
    if (!line.bPresent)
        return {line.strWord, "-", "-", strMissing};
    // Addresses from 0x300000 up are PIC18 configuration bytes, shown with two digits; the others
    // are words with four.
    return {line.strWord + "=" + Hex(line.wValue, line.nHexAddr >= 0x300000 ? 2 : 4), line.strSetting,
            line.strOption, line.strText};
}

std::string FormatConfigTable(const std::vector<CConfigLine>& lines, const std::string& strMissing) {
    std::vector<std::array<std::string, 4>> rows = {{"word", "setting", "option", "description"}};
    for (const CConfigLine& line : lines)
        rows.push_back(ConfigLineCells(line, strMissing));
    // The description comes last and needs no width.
    size_t widths[3] = {};
    for (const auto& row : rows)
        for (size_t i = 0; i < 3; ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string strOut;
    for (const auto& row : rows) {
        std::string strLine;
        for (size_t i = 0; i < 3; ++i)
            strLine += row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
        strLine += row[3];
        // An empty description would otherwise leave the padding of the column before it at the
        // line's end.
        while (!strLine.empty() && strLine.back() == ' ')
            strLine.pop_back();
        strOut += strLine + "\n";
    }
    return strOut;
}
