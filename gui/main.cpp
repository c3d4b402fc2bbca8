// zelkor: the Zelkor host's window. --help, --version and usage errors are answered before the
// toolkit opens the display.
#include "app/WindowCommandLine.h"
#include "gui/ZelkorApp.h"

#include <wx/init.h>

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(CZelkorApp);

int main(int argc, char** argv) {
    CGuiOptions options;
    std::string strError;
    if (!ParseGuiCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, strError)) {
        std::fprintf(stderr, "zelkor: %s (see zelkor --help)\n", strError.c_str());
        return 2;
    }
    if (options.bHelp) {
        std::fputs(GuiUsage().c_str(), stdout);
        return 0;
    }
    if (options.bVersion) {
        std::printf("zelkor %s\n", ZELKOR_VERSION);
        return 0;
    }
    return wxEntry(argc, argv);
}
