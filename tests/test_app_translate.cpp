// The second language: which one the environment asks for, the catalogue reader, and the walk of
// every Russian text in the program's sources against the English catalogue built beside it.
#include "app/Translate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// The first non-empty value of LC_ALL, LC_MESSAGES and LANG names the locale. With none, or with C
// or POSIX, the result is Russian and LANGUAGE is ignored. Otherwise a non-empty LANGUAGE list
// decides, and its first usable entry wins: "de:en" skips de, which has no catalogue, and gives
// en, while "ru:en" stops at ru, the language the texts are written in.
TEST(Language, ChosenFromTheEnvironmentAsGettextDoes) {
    const char* const N = nullptr;
    const struct {
        const char* pszLanguage;
        const char* pszLcAll;
        const char* pszLcMessages;
        const char* pszLang;
        const char* pszExpected;
    } cases[] = {
        {N, N, N, N, "ru"},
        {N, N, N, "C", "ru"},
        {N, N, N, "POSIX", "ru"},
        {N, N, N, "C.UTF-8", "ru"},
        {N, N, N, "ru_RU.UTF-8", "ru"},
        {N, N, N, "en_US.UTF-8", "en"},
        {N, N, N, "en_NZ.UTF-8", "en"}, // not generated here: the name alone counts
        {N, N, N, "en", "en"},
        {N, N, N, "en_GB@euro", "en"},
        {N, N, N, "de_DE.UTF-8", "ru"}, // no German catalogue: the texts as written
        {N, N, "en_GB.UTF-8", "ru_RU.UTF-8", "en"},
        {N, "ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "ru"},
        {N, "C", N, "en_US.UTF-8", "ru"},
        {N, "", "", "en_US.UTF-8", "en"}, // empty is unset
        {"en", N, N, "ru_RU.UTF-8", "en"},
        {"de:en", N, N, "ru_RU.UTF-8", "en"},
        {"ru:en", N, N, "en_US.UTF-8", "ru"},
        {"de", N, N, "en_US.UTF-8", "ru"}, // the list replaces the locale
        {"", N, N, "en_US.UTF-8", "en"},
        {"en_US", N, N, "C.UTF-8", "en"},
        {"en", N, N, "C", "ru"}, // in the C locale LANGUAGE does not count
        {"en", N, N, N, "ru"},
    };
    for (const auto& c : cases) {
        // Keeps a null pointer and an empty string apart in the failure message, since both occur
        // in the table.
        auto show = [](const char* psz) { return psz ? "'" + std::string(psz) + "'" : std::string("unset"); };
        EXPECT_EQ(LanguageFromEnvironment(c.pszLanguage, c.pszLcAll, c.pszLcMessages, c.pszLang),
                  c.pszExpected)
            << "LANGUAGE=" << show(c.pszLanguage) << " LC_ALL=" << show(c.pszLcAll)
            << " LC_MESSAGES=" << show(c.pszLcMessages) << " LANG=" << show(c.pszLang);
    }
}

// A compiled catalogue of the pairs (the header first, as msgfmt writes it), in either byte order.
std::string MakeCatalogue(const std::vector<std::pair<std::string, std::string>>& pairs, bool bBigEndian) {
    // Pairs follow the header in the order given, not sorted by id as msgfmt sorts them, so a
    // binary search over this data could miss entries.
    std::vector<std::pair<std::string, std::string>> all = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}};
    all.insert(all.end(), pairs.begin(), pairs.end());
    const uint32_t n = static_cast<uint32_t>(all.size());
    std::string strHead, strTexts;
    // Appends 32 bits as four bytes; the cast keeps the low eight of each shifted value.
    // 0x950412DE becomes DE 12 04 95 in little-endian order and 95 04 12 DE in big-endian order.
    auto word = [&](std::string& str, uint32_t dw) {
        for (int i = 0; i < 4; ++i)
            str += static_cast<char>(bBigEndian ? dw >> (24 - 8 * i) : dw >> (8 * i));
    };
    // The header is seven words, 28 bytes, and each table takes 8 bytes per entry for a length and
    // an offset. With two pairs and the header entry n is 3, so the tables start at 28 and 52 and
    // the texts at 76.
    const uint32_t dwOriginals = 28, dwTranslations = 28 + 8 * n, dwTexts = 28 + 16 * n;
    // Magic number, revision, entry count and the two table offsets; the last two words describe a
    // hash table, which is left out.
    for (uint32_t dw : {0x950412DEu, 0u, n, dwOriginals, dwTranslations, 0u, 0u})
        word(strHead, dw);
    std::string strTable[2];
    for (int nSide = 0; nSide < 2; ++nSide)
        for (const auto& pair : all) {
            // All originals come first and then all translations. The offset must be taken before
            // the text is appended, and the length leaves out the closing NUL.
            const std::string& str = nSide ? pair.second : pair.first;
            word(strTable[nSide], static_cast<uint32_t>(str.size()));
            word(strTable[nSide], dwTexts + static_cast<uint32_t>(strTexts.size()));
            strTexts += str + '\0';
        }
    // This order must match the offsets computed above.
    return strHead + strTable[0] + strTable[1] + strTexts;
}

// The loaded catalogue is shared by the whole process, so it is dropped after each test, even one
// that stopped at a failed ASSERT; otherwise later tests would see its translations.
class Catalogue : public ::testing::Test {
protected:
    void TearDown() override { UnloadCatalogue(); }
};

TEST_F(Catalogue, ReadInEitherByteOrder) {
    for (bool bBigEndian : {false, true}) {
        SCOPED_TRACE(bBigEndian ? "big-endian" : "little-endian");
        ASSERT_TRUE(
            LoadCatalogueData(MakeCatalogue({{"Чтение.", "Reading."}, {"Ошибка 3.", ""}}, bBigEndian)));
        EXPECT_STREQ(Tr("Чтение."), "Reading.");
        // Untranslated and unknown texts, and the header's empty id, stay as they are.
        const char* const pszUnknown = "Сверка.";
        // This compares pointers, not characters: for an unknown text Tr() returns its own
        // argument.
        EXPECT_EQ(Tr(pszUnknown), pszUnknown);
        EXPECT_STREQ(Tr("Ошибка 3."), "Ошибка 3.");
        EXPECT_STREQ(Tr(""), "");
        UnloadCatalogue();
        EXPECT_STREQ(Tr("Чтение."), "Чтение.");
    }
}

// A good catalogue is loaded first and stays in use through all the refused ones; the last check
// finds its translation still there.
TEST_F(Catalogue, MalformedDataIsRefusedAndChangesNothing) {
    const std::string strGood = MakeCatalogue({{"Чтение.", "Reading."}, {"Сверка.", "Verifying."}}, false);
    ASSERT_TRUE(LoadCatalogueData(strGood));
    std::vector<std::string> bad;
    for (size_t n = 0; n < strGood.size(); ++n)
        bad.push_back(strGood.substr(0, n)); // cut anywhere, even inside the last NUL
    std::string str = strGood;
    str[0] = 'X'; // no magic
    bad.push_back(str);
    str = strGood;
    // Bytes 12 to 15 hold the offset of the originals' table, so it changes from 28 to 0x7F001C.
    str[14] = '\x7F'; // originals' table far beyond the end
    bad.push_back(str);
    str = strGood;
    // Byte 36 is the low byte of the first pair's original length, which goes from 13 to 127. That
    // text starts at 77 and would end at 204, past the 166 bytes of data.
    str[36] = '\x7F'; // a text beyond the end
    bad.push_back(str);
    str = strGood;
    str[str.size() - 1] = 'x'; // the last text without its NUL
    bad.push_back(str);
    str = strGood;
    // The major revision is the upper half of the word at byte 4, so this makes it 5 and leaves
    // the minor one at 0.
    str[6] = '\x05'; // a major revision this reader does not know
    bad.push_back(str);
    for (const std::string& strBad : bad)
        EXPECT_FALSE(LoadCatalogueData(strBad)) << strBad.size() << " bytes";
    EXPECT_STREQ(Tr("Сверка."), "Verifying.");
}

TEST_F(Catalogue, BuildTreeHasTheEnglishOne) {
    // Checked on its own first, so that a catalogue that was not built can be told from one that
    // fails to load.
    ASSERT_FALSE(FindCatalogue(kLangEnglish).empty());
    ASSERT_TRUE(UseLanguage(kLangEnglish));
    EXPECT_EQ(CurrentLanguage(), kLangEnglish);
    EXPECT_STREQ(Tr("Чтение завершено."), "Reading complete.");
    ASSERT_TRUE(UseLanguage(kLangRussian));
    EXPECT_EQ(CurrentLanguage(), kLangRussian);
    EXPECT_STREQ(Tr("Чтение завершено."), "Чтение завершено.");
    EXPECT_TRUE(FindCatalogue("de").empty());
}

// ---- The walk: every Russian text the program can show ------------------------------------------

const std::filesystem::path kSourceRoot = std::filesystem::path(ZELKOR_FIXTURES).parent_path().parent_path();

// Binary mode keeps the line ends as they are on disk. A file that can't be opened reads as an
// empty string.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasCyrillic(const std::string& str) {
    // UTF-8 lead bytes 0xD0..0xD3 carry U+0400..U+04FF.
    for (unsigned char ch : str)
        if (ch >= 0xD0 && ch <= 0xD3)
            return true;
    return false;
}

// The C++ escape sequences our texts use.
std::string Unescape(const std::string& str) {
    std::string strOut;
    for (size_t i = 0; i < str.size(); ++i) {
        if (str[i] != '\\' || i + 1 == str.size()) {
            strOut += str[i];
            continue;
        }
        const char ch = str[++i];
        // Other characters stand for themselves, which covers escaped quotes and backslashes;
        // numeric escapes are not decoded.
        strOut += ch == 'n' ? '\n' : ch == 't' ? '\t' : ch == 'r' ? '\r' : ch;
    }
    return strOut;
}

struct CSourceText {
    std::string strWhere; // file:line
    std::string strText;  // adjacent literals joined, escapes resolved
    bool bMarked;         // the argument of Tr( or TR_NOOP(
};

// The string literals with Cyrillic letters in a C++ source, outside comments.
void CollectTexts(const std::string& strFile, const std::string& strName, std::vector<CSourceText>& texts) {
    size_t i = 0;
    const size_t n = strFile.size();
    // npos means that no run of adjacent literals is open. The position of the first literal is
    // kept for the line number and for the look at what stands before it.
    size_t nSeqStart = std::string::npos;
    std::string strSeq;
    // Closes the current run and records it if it holds Cyrillic letters. Calling it with no run
    // open does no harm, so the scanner can call it at any token that is not a string literal.
    auto endSequence = [&]() {
        if (nSeqStart != std::string::npos && HasCyrillic(strSeq)) {
            std::string strBefore = strFile.substr(0, nSeqStart);
            while (!strBefore.empty() && std::isspace(static_cast<unsigned char>(strBefore.back())))
                strBefore.pop_back();
            // The character before the name must not be a letter or digit, so an argument of xTr(
            // does not pass as marked. The white space trimmed above lets the literal stand on the
            // line after the bracket.
            auto endsWith = [&](const std::string& str) {
                return strBefore.size() >= str.size() &&
                       strBefore.compare(strBefore.size() - str.size(), str.size(), str) == 0 &&
                       (strBefore.size() == str.size() || !std::isalnum(static_cast<unsigned char>(
                                                              strBefore[strBefore.size() - str.size() - 1])));
            };
            const int nLine = 1 + static_cast<int>(std::count(
                                      strFile.begin(), strFile.begin() + static_cast<long>(nSeqStart), '\n'));
            texts.push_back({strName + ":" + std::to_string(nLine), Unescape(strSeq),
                             endsWith("Tr(") || endsWith("TR_NOOP(")});
        }
        nSeqStart = std::string::npos;
        strSeq.clear();
    };
    while (i < n) {
        if (strFile.compare(i, 2, "//") == 0) {
            i = strFile.find('\n', i);
            i = i == std::string::npos ? n : i;
            endSequence();
        } else if (strFile.compare(i, 2, "/*") == 0) {
            i = strFile.find("*/", i + 2) + 2;
            endSequence();
        } else if (strFile[i] == '\'' || strFile[i] == '"') {
            const char chQuote = strFile[i];
            size_t j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal.
            while (j < n && strFile[j] != chQuote)
                j += strFile[j] == '\\' ? 2 : 1;
            if (chQuote == '"') {
                if (nSeqStart == std::string::npos)
                    nSeqStart = i;
                strSeq += strFile.substr(i + 1, j - i - 1);
            } else {
                // Character literals are scanned too, because a quote mark inside one would
                // otherwise open a string.
                endSequence();
            }
            i = j + 1;
        } else {
            // White space leaves the run open, so literals split over several lines are joined as
            // the compiler joins them, giving the whole text that Tr() receives.
            if (!std::isspace(static_cast<unsigned char>(strFile[i])))
                endSequence();
            ++i;
        }
    }
    // Records a run that reaches the end of the text, where no later token closes it.
    endSequence();
}

std::vector<CSourceText> ProgramTexts() {
    std::vector<CSourceText> texts;
    for (const char* pszDir :
         {"app", "chips", "cli", "gui", "hex", "link", "ops", "platform", "protocol", "sim"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kSourceRoot / pszDir)) {
            const std::filesystem::path& path = entry.path();
            // Only the path inside the tree tells a test file: the checkout's own folder may have
            // "tests" in its name.
            const std::string strRelative = std::filesystem::relative(path, kSourceRoot).generic_string();
            if (strRelative.find("tests") != std::string::npos ||
                (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            CollectTexts(ReadText(path), strRelative, texts);
        }
    // The layout's labels, titles and tips, which the toolkit translates when it builds them.
    const std::string strXrc = ReadText(kSourceRoot / "resources" / "zelkor.xrc");
    const std::regex reText("<(label|title|tooltip)>([^<]*)</\\1>");
    for (auto it = std::sregex_iterator(strXrc.begin(), strXrc.end(), reText); it != std::sregex_iterator();
         ++it)
        if (HasCyrillic((*it)[2]))
            texts.push_back({"resources/zelkor.xrc", (*it)[2], true});
    return texts;
}

size_t CountOf(const std::string& str, const std::string& strPart) {
    size_t nCount = 0;
    // The search goes on one character after each hit, so neighbouring parts such as "%d%d" count
    // as two.
    for (size_t n = str.find(strPart); n != std::string::npos; n = str.find(strPart, n + 1))
        ++nCount;
    return nCount;
}

TEST_F(Catalogue, EveryRussianTextIsMarkedAndHasItsEnglishOne) {
    ASSERT_TRUE(UseLanguage(kLangEnglish));
    const std::vector<CSourceText> texts = ProgramTexts();
    // With no texts the loop below would pass without checking anything, so this floor keeps a
    // broken scan from looking like a success.
    ASSERT_GT(texts.size(), 150u) << "the walk found too few texts in " << kSourceRoot;
    const std::regex reCode("^Ошибка (\\d+)\\. ");
    for (const CSourceText& text : texts) {
        SCOPED_TRACE(text.strWhere + ": " + text.strText);
        EXPECT_TRUE(text.bMarked) << "not marked with Tr() or TR_NOOP()";
        const std::string strEnglish = Tr(text.strText.c_str());
        // Tr() hands back its argument when it has no translation, so equal strings mean a missing
        // entry. The ASSERT ends the test at the first one, whereas the other checks in the loop
        // let it go on.
        ASSERT_NE(strEnglish, text.strText) << "no English text";
        EXPECT_FALSE(HasCyrillic(strEnglish));
        // Pieces are joined to numbers and to each other: the same spaces and line breaks at both
        // ends, a hexadecimal number still announced by 0x, the same format directives.
        const auto edges = [](const std::string& str) {
            // For " строка.\n" this gives a space and a line break, and the translation must have
            // the same pair.
            const size_t nFirst = str.find_first_not_of(" \n"), nLast = str.find_last_not_of(" \n");
            return std::make_pair(str.substr(0, nFirst),
                                  nLast == std::string::npos ? "" : str.substr(nLast + 1));
        };
        EXPECT_EQ(edges(strEnglish), edges(text.strText));
        // Compares two truth values: either both texts end in 0x or neither does.
        EXPECT_EQ(strEnglish.size() >= 2 && strEnglish.compare(strEnglish.size() - 2, 2, "0x") == 0,
                  text.strText.size() >= 2 && text.strText.compare(text.strText.size() - 2, 2, "0x") == 0);
        EXPECT_EQ(CountOf(strEnglish, "%d"), CountOf(text.strText, "%d"));
        EXPECT_EQ(CountOf(strEnglish, "\n"), CountOf(text.strText, "\n"));
        // The programmer's error codes keep their numbers.
        std::smatch match;
        if (std::regex_search(text.strText, match, reCode)) {
            // Searching backwards from position 0 tests for a prefix: a text starting with "Ошибка
            // 3. " needs a translation starting with "Error 3. ".
            EXPECT_EQ(strEnglish.rfind("Error " + match[1].str() + ". ", 0), 0u);
        }
    }
}

} // namespace
