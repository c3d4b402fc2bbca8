// Small whole-file operations for the settings file and the port's lock file.
#pragma once

#include <cstddef>
#include <string>

// Opens the file for reading and writing (on Windows for reading: a read-only file is read),
// creating it empty when it does not exist and never truncating it, and reads all of it into
// strContent. false when it cannot be opened or read, when
// it is not a regular file (a FIFO, a device, a directory: refused before any byte is read, so
// that nothing can hold the program up), or when it holds more than nMaxBytes.
bool ReadOrCreateFile(const std::string& strPath, std::string& strContent, size_t nMaxBytes);
// The same without creating or changing anything: false also when the file is not there.
bool ReadRegularFile(const std::string& strPath, std::string& strContent, size_t nMaxBytes);

// true when nothing at all is at strPath (no file, no link, no folder of its name).
bool PathIsMissing(const std::string& strPath);

// Reads the whole file into strContent without creating or changing it. false when it cannot be
// opened or read (strContent is then empty).
bool ReadWholeFile(const std::string& strPath, std::string& strContent);
// Replaces the file's content with strData so that the file is never seen truncated or half
// written: the data goes to a temporary file in the same directory, is flushed to the disk, and
// the temporary file is renamed over the old one. An existing file keeps its permissions.
// false (and the old file untouched) when any step fails, and on Windows for a read-only file. The temporary
// has no name until it is complete where the file system allows it; temporaries that dead processes left next
// to the file
// (<name>.<pid>.<n>.tmp) are removed first. A symbolic link at strPath keeps pointing at its file,
// which is replaced, unless bFollowLink is false: then the link itself is replaced by the new file
// and whatever it pointed at stays untouched (for files the program makes anew, such as reports).
bool WriteFileAtomically(const std::string& strPath, const std::string& strData, bool bFollowLink = true);

// Creates the file with strData (mode 0644 less the umask) so that it appears whole or not at all
// where the file system allows it. false when it cannot be created: errno EEXIST when a file of
// that name is there already.
bool CreateFileWhole(const std::string& strPath, const std::string& strData);

// Appends strData to the end of the file (created when missing) with one write, and flushes it to
// the disk before returning, so that a record that was reported written survives a crash. Writers
// in other processes append after it, never over it. false when any step fails.
bool AppendFileDurably(const std::string& strPath, const std::string& strData);

// A fresh name for a temporary beside strPath (<name>.<pid>.<n>.tmp), and the removal of such
// temporaries beside strPath whose process is gone, for writers that make their own temporaries.
std::string TemporaryNameBeside(const std::string& strPath);
void RemoveStaleTemporariesBeside(const std::string& strPath);
