// zelkor-cli: the Zelkor host driven by arguments instead of clicks.
#include "cli/CliMain.h"

int main(int argc, char** argv) {
    return RunCli(std::vector<std::string>(argv + 1, argv + argc));
}
