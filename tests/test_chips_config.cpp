// The configuration words by name: files assembled from named options decode to exactly those
// options; a missing word, a file without configuration, bits that match no option, chips without
// a table; and a walk over the whole table against the catalogue.
#include "chips/Catalogue.h"
#include "chips/ConfigBits.h"
#include "hex/HexAddressMap.h"
#include "hex/HexRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

// Checks the configuration decoder from two sides. Assembler sources and the HEX files built from
// them must agree: DirectiveOptions reads the option names from the source, HexBytes turns the HEX
// text into an address-to-byte map, and DecodeConfig's lines are compared with the names.
// Hand-made byte maps then cover partial, absent and unmatched configuration. The last test needs
// no files and checks the tables themselves, so that each setting can be decoded without
// ambiguity.
std::string ReadFixture(const std::string& strName) {
    std::ifstream in(std::string(ZELKOR_FIXTURES) + "/config/" + strName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Blank input gives an empty string. Files are read in binary mode, so a line ending in CR LF
// still carries its \r here and it has to be stripped with the blanks.
std::string Trim(const std::string& str) {
    const size_t nFirst = str.find_first_not_of(" \t\r");
    return nFirst == std::string::npos ? "" : str.substr(nFirst, str.find_last_not_of(" \t\r") - nFirst + 1);
}

// The options the assembler source names, as SETTING_OPTION: "_FOSC_HS" of a __config line,
// "OSC = HS" of a config line.
std::set<std::string> DirectiveOptions(const std::string& strAsm) {
    // A set, so the order of the options in the source and any repeats do not affect the
    // comparison.
    std::set<std::string> options;
    std::istringstream in(strAsm);
    std::string strLine;
    while (std::getline(in, strLine)) {
        // Without a ';' find returns npos and substr keeps the whole line.
        std::string strText = Trim(strLine.substr(0, strLine.find(';')));
        // The lower-case copy serves only to recognise the directive; the option names are taken
        // from strText, because they are compared with their case.
        std::string strLower = strText;
        std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (strLower.rfind("__config", 0) == 0) {
            strText = strText.substr(8);
            // The address is optional: "0x2007, _CP_OFF & _WDT_ON" and "_CP_OFF & _WDT_ON" give
            // the same items.
            if (const size_t nComma = strText.find(','); nComma != std::string::npos)
                strText = strText.substr(nComma + 1); // past the word's address
            // Each item must start with one underscore, which substr(1) drops: " _FOSC_HS "
            // becomes "FOSC_HS". An empty item would make substr throw.
            std::istringstream items(strText);
            std::string strItem;
            while (std::getline(items, strItem, '&'))
                options.insert(Trim(strItem).substr(1));
        } else if (strLower.rfind("config", 0) == 0) {
            std::istringstream items(strText.substr(6));
            std::string strItem;
            while (std::getline(items, strItem, ',')) {
                const size_t nEq = strItem.find('=');
                // "OSC = HS" becomes "OSC_HS", the same form as a __config item without its
                // underscore, so both directives can be compared with the decoder in one way.
                options.insert(Trim(strItem.substr(0, nEq)) + "_" + Trim(strItem.substr(nEq + 1)));
            }
        }
    }
    return options;
}

// A failed parse marks the test as failed but still returns the map; a fatal ASSERT cannot be used
// in a function that returns a value.
std::map<uint32_t, BYTE> HexBytes(const std::string& strHex) {
    std::map<uint32_t, BYTE> bytes;
    EXPECT_TRUE(ParseHexImage(strHex, bytes));
    return bytes;
}

TEST(ConfigDecode, FilesAssembledFromNamedOptionsDecodeToThoseOptions) {
    const struct {
        const char* pszChip;
        const char* pszFile;
        size_t nWords;
    } cases[] = {
        {"PIC12C508A", "pic12c508a", 1}, {"PIC16F84A", "pic16f84a", 1},  {"PIC16F877A", "pic16f877a", 1},
        {"PIC16F88", "pic16f88", 2},     {"PIC18F452", "pic18f452", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszChip);
        const std::set<std::string> expected = DirectiveOptions(ReadFixture(std::string(c.pszFile) + ".asm"));
        // A fixture that cannot be opened reads as an empty string, so this stops the case before
        // an empty set is compared.
        ASSERT_GE(expected.size(), 4u);
        std::vector<CConfigLine> lines;
        ASSERT_EQ(DecodeConfig(FindChipByName(c.pszChip),
                               HexBytes(ReadFixture(std::string(c.pszFile) + ".hex")), lines),
                  EConfigDecode::kDecoded);
        std::set<std::string> decoded, words;
        for (const CConfigLine& line : lines) {
            // A missing word has no settings to compare, so the case ends here.
            ASSERT_TRUE(line.bPresent) << line.strWord;
            EXPECT_TRUE(line.bMatched) << line.strSetting << " " << line.strOption;
            EXPECT_FALSE(line.strText.empty()) << line.strSetting;
            decoded.insert(line.strSetting + "_" + line.strOption);
            words.insert(line.strWord);
        }
        // Equality works both ways: an option that was not decoded fails, and so does one the
        // source never named.
        EXPECT_EQ(decoded, expected);
        // Several lines share one word, hence the set of word names. For the PIC18F452 each word
        // is a single byte.
        EXPECT_EQ(words.size(), c.nWords);
    }
}

TEST(ConfigDecode, MissingWordsNoConfigurationAndNoTable) {
    std::vector<CConfigLine> lines;
    // PIC16F88 with its first word only: the second is listed as missing.
    ASSERT_EQ(DecodeConfig(FindChipByName("PIC16F88"), {{0x400E, 0x72}, {0x400F, 0x3F}}, lines),
              EConfigDecode::kDecoded);
    // Needed before back(), which is undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().strWord, "CONFIG2");
    EXPECT_FALSE(lines.back().bPresent);
    // A missing word takes one line in all, not one for each of its settings.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const CConfigLine& l) { return !l.bPresent; }), 1);
    // Half a word is no word.
    EXPECT_EQ(DecodeConfig(FindChipByName("PIC16F84A"), {{0x400E, 0x72}}, lines),
              EConfigDecode::kNoConfigInFile);
    EXPECT_EQ(
        DecodeConfig(FindChipByName("PIC16F84A"), HexBytes(ReadFixture("noconfig-pic16f84a.hex")), lines),
        EConfigDecode::kNoConfigInFile);
    // A PIC16F877A word in a PIC18 file's place is not a PIC18 configuration.
    EXPECT_EQ(DecodeConfig(FindChipByName("PIC18F452"), HexBytes(ReadFixture("pic16f877a.hex")), lines),
              EConfigDecode::kNoConfigInFile);
    // The file does hold a configuration word, so the answer must come from the chip: the first
    // three are PICs without a table, the last two are not PICs.
    for (const char* pszChip : {"PIC16C556", "PIC16F83A", "PIC16F89", "SPI 256x8", "HCS365**"})
        EXPECT_EQ(DecodeConfig(FindChipByName(pszChip), HexBytes(ReadFixture("pic16f84a.hex")), lines),
                  EConfigDecode::kNoTable)
            << pszChip;
    // The index that stands for no chip is accepted too, and gives the same answer even with no
    // bytes.
    EXPECT_EQ(DecodeConfig(0xFFFF, {}, lines), EConfigDecode::kNoTable);
}

TEST(ConfigDecode, BitsThatMatchNoOptionAreShownRaw) {
    const struct {
        const char* pszChip;
        std::map<uint32_t, BYTE> bytes;
        const char* pszSetting;
        const char* pszCell; // the option and description cells of its line
    } cases[] = {
        // Code protection of bits 4-13: only all on and all off are options.
        {"PIC16F84A",
         {{0x400E, 0xF2}, {0x400F, 0x1F}},
         "CP",
         "0x1FF0  no option has these bits (mask 0x3FF0)"},
        // Three protected ranges and off in six bits; 0x3F20 is none of them.
        {"PIC16C745",
         {{0x400E, 0xEF}, {0x400F, 0x3F}},
         "CP",
         "0x3F20  no option has these bits (mask 0x3F30)"},
    };
    // The low byte comes first: 0xF2, 0x1F is the word 0x1FF2, and masked with 0x3FF0 it leaves
    // 0x1FF0, where bit 13 is off and bits 4-12 are on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszChip);
        std::vector<CConfigLine> lines;
        ASSERT_EQ(DecodeConfig(FindChipByName(c.pszChip), c.bytes, lines), EConfigDecode::kDecoded);
        // Just the named setting may fail to match; its neighbours in the same word must still
        // decode.
        for (const CConfigLine& line : lines)
            EXPECT_EQ(line.bMatched, line.strSetting != c.pszSetting) << line.strSetting;
        const std::string strTable = FormatConfigTable(lines, "-");
        // The newline pins the text to the end of its table row.
        EXPECT_NE(strTable.find(std::string(c.pszCell) + "\n"), std::string::npos) << strTable;
    }
}

TEST(ConfigTable, EveryCataloguePicGputilsKnowsHasASoundTable) {
    // These PICs must have no table, so adding one means taking the name off this list and out of
    // the kNoTable cases above.
    const std::set<std::string> unknown = {"PIC16C556", "PIC16F83A", "PIC16F89"};
    for (int i = 0; i < kChipCount; ++i) {
        const CChipRow& row = ChipRow(i);
        SCOPED_TRACE(row.pszName);
        const CChipConfig* pChip = FindChipConfig(i);
        if (!IsPic(row.nAlgorithm) || unknown.count(Trim(row.pszName))) {
            EXPECT_EQ(pChip, nullptr);
            continue;
        }
        ASSERT_NE(pChip, nullptr);
        ASSERT_FALSE(ConfigWords(*pChip).empty());
        for (const CConfigWord& word : ConfigWords(*pChip)) {
            // Each word lies in the chip's configuration area of the HEX address map.
            for (int b = 0; b < word.nBytes; ++b)
                EXPECT_TRUE(IsHexAddressInChip(row.nAlgorithm, 0, 0, row.nCfgCount, 0,
                                               word.nHexAddr + static_cast<DWORD>(b)))
                    << word.pszName;
            EXPECT_EQ(word.nBytes, IsPic18(row.nAlgorithm) ? 1 : 2);
            // Collects the bits claimed so far in this word. After masks 0x0003 and 0x0004 it is
            // 0x0007, so a later 0x0006 would be reported as an overlap.
            WORD wTaken = 0;
            for (const CConfigSetting& setting : ConfigSettings(word)) {
                EXPECT_NE(setting.wMask, 0) << setting.pszName;
                EXPECT_EQ(setting.wMask & wTaken, 0) << word.pszName << " " << setting.pszName << " overlaps";
                wTaken = static_cast<WORD>(wTaken | setting.wMask);
                // Fresh sets for each setting: values and names must be unique within a setting,
                // but two settings may both have an ON.
                std::set<WORD> values;
                std::set<std::string> names;
                for (const CConfigOption& option : ConfigOptions(setting)) {
                    // A value bit outside the mask is lost when the word is masked, so such an
                    // option could never match.
                    EXPECT_EQ(option.wValue & ~setting.wMask, 0) << setting.pszName << " " << option.pszName;
                    // insert().second is false for a duplicate; two options with equal values
                    // could not be told apart when decoding.
                    EXPECT_TRUE(values.insert(option.wValue).second)
                        << setting.pszName << " " << option.pszName;
                    EXPECT_TRUE(names.insert(option.pszName).second)
                        << setting.pszName << " " << option.pszName;
                }
                EXPECT_GE(values.size(), 1u);
            }
        }
    }
}

} // namespace
