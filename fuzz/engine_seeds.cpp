// Writes the seed corpus of fuzz_engine: for every chip of the harness and every operation it
// has, the case's header and the replies the simulator gives, one file each, into the folder named
// (fuzz/corpus/engine). Run by hand after the protocol or the harness's chips change.
#include "fuzz/EngineHarness.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelkor-engine-seeds FOLDER\n");
        return 2;
    }
    static const char* const kOps[] = {"read",     "verify",   "blank",    "program",
                                       "erase-pm", "erase-dm", "erase-cfg"};
    int nWritten = 0;
    int nStatus = 0;
    for (int nOp = 0; nOp < 7; ++nOp) {
        for (size_t nChip = 0; nChip < EngineChipNames().size(); ++nChip) {
            CEngineCase c;
            c.op = static_cast<EOperation>(nOp);
            c.nChip = static_cast<int>(nChip);
            c.wEraseFlags = EngineChipNames()[nChip] == "PIC18F442" ? 0x1FF : 0;
            c.bySpiStatus = 5;
            const CEngineRun run = RunEngineOnSimulator(c);
            if (!run.bRan)
                continue;
            // A PIC18F erase without options erases nothing: cancelled, by design.
            const bool bNothingToErase = c.op == EOperation::kErasePM && run.nOutcome == EOutcome::kCancelled;
            if ((run.nOutcome != EOutcome::kDone && !bNothingToErase) || !run.strFinding.empty()) {
                std::fprintf(stderr, "%s on %s: not done on the simulator (%d: %s) %s\n", kOps[nOp],
                             EngineChipNames()[nChip].c_str(), static_cast<int>(run.nOutcome),
                             run.strText.c_str(), run.strFinding.c_str());
                nStatus = 1;
                continue;
            }
            std::vector<BYTE> bytes = EngineHeader(c);
            bytes.insert(bytes.end(), run.replies.begin(), run.replies.end());
            std::string strName = std::string(kOps[nOp]) + "-" + EngineChipNames()[nChip];
            for (char& ch : strName)
                if (ch == ' ')
                    ch = '_';
            std::ofstream(std::string(argv[1]) + "/" + strName, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            ++nWritten;
        }
    }
    std::printf("%d seeds\n", nWritten);
    return nStatus;
}
