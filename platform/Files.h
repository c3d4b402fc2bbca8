// Small whole-file operations for the settings file.
#pragma once

#include <string>

// Opens the file for reading and writing, creating it empty when it does not exist and never
// truncating it, and reads all of it into strContent. false when it cannot be opened or read.
bool ReadOrCreateFile(const std::string& strPath, std::string& strContent);

// Replaces the file's content with strData so that the file is never seen truncated or half
// written: the data goes to a temporary file in the same directory, is flushed to the disk, and
// the temporary file is renamed over the old one. An existing file keeps its permissions.
// false (and the old file untouched) when any step fails.
bool WriteFileAtomically(const std::string& strPath, const std::string& strData);
