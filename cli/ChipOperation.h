// One chip operation of zelkor-cli's command line (cli/CliMain.cpp), for the commands that run
// one on a port of their own.
#pragma once

#include "link/SerialLink.h"

struct CCliOptions;

// A chip operation of a parsed command line; fnPort, when set, opens the port instead of the
// system (the replay of a record). The exit status.
int RunChipOperation(const CCliOptions& o, const CSerialLink::PortFactory& fnPort);
