// The file of the read report. It is made under a temporary name beside the report's name, given
// its whole size there, and only then renamed into place: whatever held the name before (an older
// report, a symbolic link, somebody else's file behind a link) is never written into, and an older
// report stays whole while the disk cannot hold the new one. The file is written at offsets
// through its own handle, never through a mapping, so that another process that truncates it
// cannot make a store fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CReportFile {
public:
    enum class ECreate {
        kCreated,
        kCannotCreate, // no file can be made there: a missing or read-only folder, a folder of that name
        kNotAFile,     // the name holds a FIFO, a device or a socket, which is left alone
    };

    CReportFile() = default;
    ~CReportFile() { Close(); }
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;

    // Creates an empty temporary beside strPath; a regular file at strPath lends it its permissions.
    ECreate Create(const std::string& strPath);
    // Gives the temporary nSize zero bytes with their blocks reserved; false when the disk cannot
    // hold them.
    bool Reserve(size_t nSize);
    // Renames the temporary over the report's name; a symbolic link there is replaced, not
    // followed. false (the temporary removed) when the name cannot be taken.
    bool Place();
    // Gives up a file not yet placed: the temporary goes, and the report's name keeps what it held.
    // Where nothing was, an empty report is left, as a read that could not begin leaves it.
    void Abandon();
    // Writes n bytes at nPos; false on a write error.
    bool WriteAt(size_t nPos, const char* p, size_t n);
    // Flushes a placed file to the disk and closes it (a file not placed is abandoned).
    void Close();

    bool IsOpen() const { return m_hFile != -1; }

private:
    std::string m_strPath;
    std::string m_strTemp;
    intptr_t m_hFile = -1; // file descriptor, or HANDLE on Windows
    bool m_bPlaced = false;
};
