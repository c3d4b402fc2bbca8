/*
 * Looks up user texts in an in-memory catalogue that maps Russian originals to translations, and
 * decides which language to load. UseLanguage drives the loading: it drops the old catalogue,
 * finds the file in the candidate directories, parses it and only then records the new language.
 * The map and the language name are process-wide state without a lock, so loading has to be
 * finished before other threads call Tr. Choosing a language from the environment is separate and
 * changes nothing; its result is meant to be handed to UseLanguage.
 */
#include "app/Translate.h"

#include "platform/Directory.h"
#include "platform/Files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// Loaded once at start-up, before any thread runs; only read afterwards.
std::unordered_map<std::string, std::string> g_mapCatalogue;
std::string g_strLanguage = kLangRussian;

const char kDomain[] = "zelkor";

bool IsSet(const char* psz) {
    return psz && *psz;
}

// "en_US.UTF-8@euro" -> "en".
std::string LanguagePart(const std::string& strLocale) {
    // Without a separator find_first_of gives npos, and substr then keeps the whole name: "en"
    // stays "en".
    return strLocale.substr(0, strLocale.find_first_of("_.@"));
}

// Goes by the name alone; whether a catalogue file exists on disk shows only in UseLanguage.
bool HasCatalogue(const std::string& strLang) {
    return strLang == kLangEnglish;
}

} // namespace

// The result points either at the caller's own string or into the map, so a translated pointer is
// valid only until the catalogue is unloaded or replaced.
const char* Tr(const char* pszMsgId) {
    if (g_mapCatalogue.empty() || !pszMsgId || !*pszMsgId)
        return pszMsgId; // "" is the catalogue's header, never a text
    const auto it = g_mapCatalogue.find(pszMsgId);
    return it == g_mapCatalogue.end() ? pszMsgId : it->second.c_str();
}

std::string LanguageFromEnvironment(const char* pszLanguage, const char* pszLcAll, const char* pszLcMessages,
                                    const char* pszLang) {
    const char* pszLocale = IsSet(pszLcAll) ? pszLcAll : IsSet(pszLcMessages) ? pszLcMessages : pszLang;
    const std::string strLocale = IsSet(pszLocale) ? pszLocale : "C";
    if (strLocale == "C" || strLocale == "POSIX")
        return kLangRussian;
    if (IsSet(pszLanguage)) {
        const std::string strList = pszLanguage;
        // With LANG=de_DE.UTF-8 and LANGUAGE=fr:en_GB, "fr" is passed over and "en_GB" gives "en".
        // An empty entry matches nothing, and the last one ends the loop because nStart becomes
        // size + 1.
        for (size_t nStart = 0; nStart <= strList.size();) {
            size_t nEnd = strList.find(':', nStart);
            if (nEnd == std::string::npos)
                nEnd = strList.size();
            const std::string strLang = LanguagePart(strList.substr(nStart, nEnd - nStart));
            // The message ids are Russian: "ru" in the list ends the search as a catalogue would.
            if (strLang == kLangRussian || HasCatalogue(strLang))
                return strLang;
            nStart = nEnd + 1;
        }
        return kLangRussian; // the list replaces the locale, as in gettext: none of it is ours
    }
    const std::string strLang = LanguagePart(strLocale);
    return HasCatalogue(strLang) ? strLang : kLangRussian;
}

std::string LanguageOfEnvironment() {
    return LanguageFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                   std::getenv("LANG"));
}

bool IsKnownLanguage(const std::string& strLang) {
    return strLang == kLangRussian || strLang == kLangEnglish;
}

bool LoadCatalogueData(const std::string& strData) {
    // Layout: magic, revision, string count N, offset of the originals' table, offset of the
    // translations' table; each table holds N (length, offset) pairs of 32-bit words.
    const size_t nSize = strData.size();
    auto word = [&](size_t nAt, bool bSwap, uint32_t& dwOut) {
        // Testing nAt first keeps the unsigned subtraction from wrapping.
        if (nAt > nSize || nSize - nAt < 4)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(strData.data() + nAt);
        dwOut = bSwap ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                      : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        return true;
    };
    uint32_t dwMagic = 0, dwRevision = 0, dwCount = 0, dwOriginals = 0, dwTranslations = 0;
    if (!word(0, false, dwMagic))
        return false;
    // The magic is read low byte first, so a big-endian file shows it reversed; every later word
    // is then read swapped.
    const bool bSwap = dwMagic == 0xDE120495u;
    if (!bSwap && dwMagic != 0x950412DEu)
        return false;
    // The high half of the revision is the major number: 0 and 1 are accepted, with any minor
    // number.
    if (!word(4, bSwap, dwRevision) || (dwRevision >> 16) > 1 || !word(8, bSwap, dwCount) ||
        !word(12, bSwap, dwOriginals) || !word(16, bSwap, dwTranslations))
        return false;
    auto text = [&](uint32_t dwTable, uint32_t i, std::string& strOut) {
        uint32_t dwLen = 0, dwAt = 0;
        // Each pair takes 8 bytes: for a table at 28, entry 2 has its length at 44 and its offset
        // at 48.
        if (!word(size_t{dwTable} + size_t{i} * 8, bSwap, dwLen) ||
            !word(size_t{dwTable} + size_t{i} * 8 + 4, bSwap, dwAt))
            return false;
        // The extra byte is the terminating NUL, which the stored length does not count.
        if (dwAt > nSize || nSize - dwAt < size_t{dwLen} + 1 || strData[size_t{dwAt} + dwLen] != '\0')
            return false;
        strOut.assign(strData, dwAt, dwLen);
        return true;
    };
    // Filled aside, so that a bad entry halfway leaves the loaded catalogue untouched.
    std::unordered_map<std::string, std::string> map;
    for (uint32_t i = 0; i < dwCount; ++i) {
        std::string strId, strText;
        if (!text(dwOriginals, i, strId) || !text(dwTranslations, i, strText))
            return false;
        if (strId.empty())
            continue; // the header
        // Plural forms follow the first form after a NUL; our texts have none, the first is taken.
        strId.resize(std::strlen(strId.c_str()));
        strText.resize(std::strlen(strText.c_str()));
        // An untranslated entry is left out, so Tr falls back to the Russian text instead of
        // showing an empty one.
        if (!strText.empty())
            map[strId] = strText;
    }
    g_mapCatalogue = std::move(map);
    return true;
}

void UnloadCatalogue() {
    g_mapCatalogue.clear();
    g_strLanguage = kLangRussian;
}

std::vector<std::string> CatalogueDirectories() {
    std::vector<std::string> dirs;
    std::string strDir;
    if (!GetProgramDirectory(strDir))
        return dirs;
    const std::string strUp = JoinPath(strDir, "..");
    dirs.push_back(JoinPath(strDir, "locale"));
    dirs.push_back(JoinPath(strUp, "locale"));
    dirs.push_back(JoinPath(JoinPath(strUp, ".."), "locale"));
    dirs.push_back(JoinPath(JoinPath(strUp, "share"), "locale"));
    return dirs;
}

// The first readable file wins, whatever its content: a malformed one is not passed over for a
// later directory.
std::string FindCatalogue(const std::string& strLang) {
    for (const std::string& strDir : CatalogueDirectories()) {
        const std::string strPath =
            JoinPath(JoinPath(JoinPath(strDir, strLang), "LC_MESSAGES"), std::string(kDomain) + ".mo");
        std::string strData;
        if (ReadWholeFile(strPath, strData))
            return strPath;
    }
    return "";
}

bool UseLanguage(const std::string& strLang) {
    // Unloading first means that each failure below leaves the Russian texts and "ru" as the
    // current language.
    UnloadCatalogue();
    if (!HasCatalogue(strLang))
        return true;
    const std::string strPath = FindCatalogue(strLang);
    std::string strData;
    if (strPath.empty() || !ReadWholeFile(strPath, strData) || !LoadCatalogueData(strData))
        return false;
    g_strLanguage = strLang;
    return true;
}

const std::string& CurrentLanguage() {
    return g_strLanguage;
}
