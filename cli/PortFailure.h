// Why a port did not open, in the words that zelkor-cli and batch print.
#pragma once

#include <string>

class CZelkorDlg;

// "DEVICE: cause" of the port the engine last failed to open; empty when it opened. For a busy
// port it names the lock file and its process, or how to clear an exclusive mode left behind.
std::string PortFailureLine(const CZelkorDlg& dlg);
// The cause alone, as in "port COM2 (/dev/ttyUSB0) does not open: CAUSE".
std::string PortFailureCause(const CZelkorDlg& dlg);
