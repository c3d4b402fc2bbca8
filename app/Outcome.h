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

// The outcome's name in the batch log ("done_with_exceptions"), and the words that say how an
// operation that did not end in "done" ended on zelkor-cli's line ("done with exceptions").
const char* OutcomeName(EOutcome nOutcome);
const char* OutcomeWords(EOutcome nOutcome);
