// The user texts' second language. Every user text is written in Russian in the sources and goes
// through Tr(); the Russian text is the message id of a GNU message catalogue (zelkor.mo), so
// with no catalogue loaded every text is shown exactly as written. The catalogue is read by the
// code here, not by the C library, so it works the same on every system and whatever locales the
// machine has generated.
#pragma once

#include <string>
#include <vector>

// Marks a literal for the catalogue without translating it: for tables and constants, which are
// translated with Tr() where they are shown.
#define TR_NOOP(text) text

// The text in the loaded language: the catalogue's translation of pszMsgId, or pszMsgId itself.
// Composed texts translate each literal piece, or the format before it is filled in.
const char* Tr(const char* pszMsgId);

// The message-id language and the one translation.
inline constexpr char kLangRussian[] = "ru";
inline constexpr char kLangEnglish[] = "en";

// The language the user's environment asks for, as gettext reads it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set names the locale; unless that is "C" or "POSIX" (or nothing),
// the list in LANGUAGE, when set, stands instead of it. The first entry with a catalogue ("en") or
// in the message ids' language wins; anything else gives the message ids ("ru"). Null pointers
// and empty values stand for unset variables. Whether the locale is installed does not matter.
std::string LanguageFromEnvironment(const char* pszLanguage, const char* pszLcAll, const char* pszLcMessages,
                                    const char* pszLang);
// The same, from the process's environment.
std::string LanguageOfEnvironment();

// true for "en" and "ru", the values of --lang.
bool IsKnownLanguage(const std::string& strLang);

// Parses a compiled catalogue (GNU .mo, either byte order) into the loaded one, replacing it.
// false when the data is not a well-formed catalogue; the loaded one then stays as it was.
bool LoadCatalogueData(const std::string& strData);
// Forgets the loaded catalogue: texts are shown as written.
void UnloadCatalogue();

// The directories searched for LANG/LC_MESSAGES/zelkor.mo, in order: locale/ beside the program
// and one and two folders up (the build tree and its test folders), then share/locale of the
// installation (bin/../share/locale).
std::vector<std::string> CatalogueDirectories();
// Path of the catalogue of strLang in the first directory that has one; empty when none has.
std::string FindCatalogue(const std::string& strLang);

// Loads the catalogue of strLang ("ru" unloads). false when "en" was asked for and no catalogue
// could be read: the texts stay Russian.
bool UseLanguage(const std::string& strLang);
// The language of the loaded texts: "en" or "ru".
const std::string& CurrentLanguage();
