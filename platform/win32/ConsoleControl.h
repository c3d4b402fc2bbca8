// The console's control events (Ctrl+C, Ctrl+Break, the console window closed, log-off,
// shut-down) while RouteStopSignals routes them: the handler that SetConsoleCtrlHandler calls.
#pragma once

// TRUE when the event was taken: the stop event is signalled. For the close, log-off and
// shut-down events, after which Windows ends the process as soon as the handler returns, it
// returns only once the program has ended its work (RouteStopSignals(nullptr)) or after the
// five seconds that Windows gives. FALSE (the system's default action: the process ends at once)
// when nothing is routed, or for a second request.
int HandleConsoleControl(unsigned long dwType);

// How long a close, log-off or shut-down waits for the program's own end.
constexpr unsigned long kConsoleEndWaitMs = 5000;
