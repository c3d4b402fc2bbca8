// The configuration words of the catalogue's PICs by name: per chip, per configuration word
// (PIC12/PIC16) or byte (PIC18), each setting's bits and the value of each of its options, as
// gputils' device headers give them. The table is generated at build time from those headers.
#pragma once

#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct CConfigOption {
    const char* pszName; // "HS", "OFF": the name the CONFIG directive takes
    WORD wValue;         // the setting's bits with this option (other bits clear)
    const char* pszText; // one-line description; may be empty
};

struct CConfigSetting {
    const char* pszName; // "FOSC", "WDTE"
    WORD wMask;          // the bits of the word it takes
    int nFirstOption;
    int nOptions;
};

struct CConfigWord {
    const char* pszName; // "CONFIG", "CONFIG2", "CONFIG1H"
    DWORD nHexAddr;      // HEX byte address of its low byte
    int nBytes;          // 2 for a PIC12/PIC16 word, 1 for a PIC18 byte
    int nFirstSetting;
    int nSettings;
};

struct CChipConfig {
    const char* pszChip; // catalogue name
    int nFirstWord;
    int nWords;
};

// The table of a catalogue chip; nullptr for a chip without one (the serial EEPROMs and the PICs
// that gputils does not know).
const CChipConfig* FindChipConfig(int nChipIndex);
// Why a chip has no table, in a line for the user ("PIC16C556 has no configuration table (...)");
// empty when it has one.
std::string NoConfigTableReason(int nChipIndex);
std::span<const CConfigWord> ConfigWords(const CChipConfig& chip);
std::span<const CConfigSetting> ConfigSettings(const CConfigWord& word);
std::span<const CConfigOption> ConfigOptions(const CConfigSetting& setting);

// One line of a decoded configuration: a setting of a word, or a word that is missing.
struct CConfigLine {
    std::string strWord; // the word's name
    DWORD nHexAddr = 0;
    bool bPresent = false; // false: the word is missing; the setting fields are empty
    WORD wValue = 0;       // the word as it stands
    std::string strSetting;
    WORD wMask = 0;
    WORD wBits = 0;        // wValue & wMask
    bool bMatched = false; // false: no option has these bits; strOption holds them raw
    std::string strOption;
    std::string strText;
};

enum class EConfigDecode {
    kDecoded,        // every word present is decoded (missing ones are listed as such)
    kNoConfigInFile, // none of the chip's configuration words is there
    kNoTable,        // the chip has no table
    kBadFile,        // the file cannot be read, or is no Intel HEX text
};

// The HEX byte addresses of the chip's configuration words, each as (first, end); empty for a
// chip without a table. What DecodeConfig looks at, so that a reader may keep only these.
std::vector<std::pair<uint32_t, uint32_t>> ConfigByteRanges(int nChipIndex);

// Decodes the chip's configuration words from bytes by full HEX address. Bits of a setting that
// match no option are given raw; bits that no setting takes are not shown.
EConfigDecode DecodeConfig(int nChipIndex, const std::map<uint32_t, BYTE>& bytes,
                           std::vector<CConfigLine>& lines);

// The cells of a line in the table: word (name=value), setting, option, description. A missing
// word reads strMissing as its description.
std::array<std::string, 4> ConfigLineCells(const CConfigLine& line, const std::string& strMissing);

// The lines as a text table: a header, then word (name=value), setting, option, description in
// columns. A missing word reads strMissing in the description column.
std::string FormatConfigTable(const std::vector<CConfigLine>& lines, const std::string& strMissing);
