// Where read puts what it read: Read.txt as the window does, the file of -o (report or Intel HEX
// image, complete or not at all), or standard output with -o -; and the configuration decoded
// beside it.
#pragma once

#include "cli/CliOptions.h"

#include <string>

class CZelkorDlg;
class CHexImage;

// true when -o names a device, a FIFO or a socket (links followed; never on Windows): the output is written
// into it as into standard output, never put in its place.
bool IsStreamTarget(const std::string& strPath);

// The temporary file the engine writes the report into, or "" when the report goes where the
// window puts it.
std::string TempReportPath(const CCliOptions& options, const std::string& strAppDir);

// After a read that completed: the image or the report put in place, the configuration decoded,
// their names on standard output (or the texts themselves with -o -). The exit status.
int FinishRead(const CCliOptions& options, const CZelkorDlg& dlg, const CHexImage& image,
               const std::string& strTempReport);
