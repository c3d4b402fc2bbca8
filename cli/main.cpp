// zelkor-cli: the Zelkor host driven by arguments instead of clicks.
#include "app/ZelkorDlg.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zelkor-cli %s\n", ZELKOR_VERSION);
            return 0;
        }
    }
    std::fprintf(stderr, "usage: zelkor-cli [options] COMMAND\n");
    return 2;
}
