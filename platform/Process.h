// Starting other programs.
#pragma once

#include <string>
#include <vector>

// Starts the program argv[0] (found through PATH, no shell) with the given arguments and returns
// at once; the child is reaped in the background. It inherits the environment and the current
// directory, but none of our open files, and reads its standard input from /dev/null.
// false when the program could not be started.
bool StartDetached(const std::vector<std::string>& argv);

// Starts the desktop's text editor on a file without waiting for it: the default application for
// text/plain (xdg-mime) through gio launch or gtk-launch, else xdg-open. The path is one argument
// whatever it holds; a relative path is made absolute first, so that it is never taken for an
// option or a URI. false when nothing could be started: no launcher, or each ended with a failure
// within a moment (no application for the file, no desktop).
bool StartTextEditor(const std::string& strPath);

// true while a process of that id exists, ours or another user's.
bool IsProcessAlive(long nPid);
