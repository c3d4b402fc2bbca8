// The engine driven without widgets: what the console, batch and the tests hand it, and what an
// operation gives back.
#pragma once

#include "app/Outcome.h"

#include <string>

// The chip operations, in the order of the windows' buttons (the table: app/Operations.h).
enum class EOperation { kRead, kVerify, kBlank, kProgram, kErasePM, kEraseDM, kEraseCFG };

// How the boxes that ask are answered by a host without a window.
enum class EAnswers {
    kAsk, // ask on the terminal when there is one, else take the default button
    kYes, // OK to every box
    kNo,  // Cancel to every box
};

struct CSessionSettings {
    int nChip = -1;                    // catalogue index; -1: the chip stays as it is
    std::string strHexPath;            // empty: the HEX file stays as it is
    int nVddIndex = -1;                // 0 max, 1 +5V, 2 min; -1: the level stays as it is
    std::string strPort;               // "COM1".."COM4", a device path, or a name a host maps
    int eraseFlags[9] = {};            // what the erase-options dialog returns: boot block, panels 1 to 8
    int bWpen = 0, bBp1 = 0, bBp0 = 0; // what the STATUS dialog returns
    EAnswers answers = EAnswers::kAsk;
};

// How an operation ended.
struct COperationResult {
    EOutcome nOutcome = EOutcome::kNone;
    // The text of the failure that stopped it (or of the exceptions passed over); after "done",
    // the last status text.
    std::string strText;
    std::string strLastStatus; // the last status text the operation showed
    int nProgrammerError = 0;  // the error code the programmer named (0: none)
};
