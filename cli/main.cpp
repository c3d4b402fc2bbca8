// zelkor-cli: the Zelkor host driven by arguments instead of clicks.
#include "cli/CliMain.h"

#ifdef _WIN32
#include "platform/win32/Text.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

// The arguments come as UTF-16, so that any path reaches the program; inside it they are UTF-8,
// and so is what it prints: the same bytes as on Linux, line ends included.
int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8FromWide(argv[i]));
    return RunCli(args);
}
#else
#include <csignal>

int main(int argc, char** argv) {
    // A file beyond the size limit (ulimit -f) fails its write as a full disk does, with the
    // cause named, instead of killing the program mid-operation.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunCli(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
