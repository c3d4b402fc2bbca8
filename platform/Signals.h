// The requests to end a program that come as signals: SIGINT (Ctrl+C), SIGTERM (kill) and SIGHUP
// (the terminal closed, an SSH session lost).
#pragma once

#include "platform/Sync.h"

// From now on the first SIGINT, SIGTERM or SIGHUP signals pEvent instead of ending the process, so that
// the program can end its work itself; a second one ends the process at once. nullptr puts the
// default action back. The event must outlive the routing. On Windows the console's close,
// log-off and shut-down events count as SIGTERM, and since Windows ends the process once their
// handler returns, the handler waits (up to 5 s) until the routing is ended with nullptr: the
// program does so once its work is left in order.
void RouteStopSignals(CEvent* pEvent);

// The signal that came since the routing last started (SIGINT, SIGTERM or SIGHUP), 0 for none.
int CaughtStopSignal();
