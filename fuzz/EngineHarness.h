// One chip operation of the engine driven by bytes, for the engine's fuzz harness, its seed
// generator and the tests that keep its findings. The input's first bytes choose the operation,
// the chip and the answers of the boxes; the rest are the programmer's replies, handed out one at
// a time as the engine waits for them, silence once they run out. The simulator runs alongside
// on the same requests as the oracle of what a programmer could have answered.
#pragma once

#include "app/Outcome.h"
#include "app/Session.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The header of an input: operation, chip, box answers, erase options, STATUS bits and Vdd.
struct CEngineCase {
    EOperation op = EOperation::kRead;
    int nChip = 0;         // index into EngineChipNames()
    BYTE byAnswers = 0xFF; // bit n: the n-th box that asks is answered OK; later boxes OK
    WORD wEraseFlags = 0;  // boot block and panels 1 to 8 (the chip that takes options)
    BYTE bySpiStatus = 0;  // bit 0 WPEN, 1 BP1, 2 BP0
    int nVddIndex = 1;
};
constexpr size_t kEngineHeaderSize = 6;

// The chips an input may choose: one of each family, a PIC18F with and one without erase options.
const std::vector<std::string>& EngineChipNames();
// The input's header for a case, and the case of an input (false: too short).
std::vector<BYTE> EngineHeader(const CEngineCase& c);
bool ParseEngineCase(const uint8_t* pData, size_t nSize, CEngineCase& c);

struct CEngineRun {
    bool bRan = false; // the chip has the operation (else nothing was run)
    EOutcome nOutcome = EOutcome::kNone;
    std::string strText;
    // The replies differed from the simulator's where the engine judges them.
    bool bDeviated = false;
    std::string strDeviation; // where, and what the simulator said instead
    // Empty when nothing is wrong; else what is.
    std::string strFinding;
    std::vector<BYTE> replies; // the replies the engine took, in order
    int nSilentWaits = 0;
};

// Runs the operation on the input's replies.
CEngineRun RunEngineInput(const uint8_t* pData, size_t nSize);
// Runs it with the simulator's own replies: the seed of that case is its header and run.replies.
CEngineRun RunEngineOnSimulator(const CEngineCase& c);
