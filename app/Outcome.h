// How the last handler ended, as data for the hosts: they read it instead of the texts shown.
#pragma once

enum class EOutcome {
    kNone,               // no handler has ended yet (or it has just begun)
    kDone,               // done
    kDoneWithExceptions, // done, but mismatches or reported cells were passed over with OK
    kFailed, // failed on the chip or the file: programmer error, mismatch, not blank, bad HEX file, seating
    kNoResponse,      // the programmer does not respond
    kPortUnavailable, // no port open, or the port does not open
    kCancelled,       // the user stopped it before anything went wrong (a Cancel, a dialog cancelled)
    kRefused,         // not started: no chip chosen, or a button the chip does not have
};
