// The engine on the programmer's replies: one chip operation per input (fuzz/EngineHarness.h).
// A finding is a crash, a sanitizer report, a wait that does not end (a silent programmer waited
// on without end, or libFuzzer's -timeout), a success after replies the simulator would not give,
// or a link stopped or restarted by an operation.
#include "fuzz/EngineHarness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const CEngineRun run = RunEngineInput(pData, nSize);
    if (!run.strFinding.empty()) {
        std::fprintf(stderr, "fuzz_engine: %s (outcome %d, text \"%s\"; %s)\n", run.strFinding.c_str(),
                     static_cast<int>(run.nOutcome), run.strText.c_str(), run.strDeviation.c_str());
        std::abort();
    }
    return 0;
}
