// The engine's fuzz harness run as a test: every operation of every chip of the harness on the
// simulator's replies, the committed seeds and the findings kept from fuzzing.
#include "fuzz/EngineHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<BYTE> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kCorpus =
    std::filesystem::path(ZELKOR_FIXTURES) / ".." / ".." / "fuzz" / "corpus" / "engine";

} // namespace

// On the simulator's own replies every operation ends as it would with the box, never as a
// deviation; the seeds hold those replies.
TEST(EngineHarness, EveryOperationEndsDoneOnTheSimulatorsReplies) {
    int nRan = 0;
    for (int nOp = 0; nOp < 7; ++nOp) {
        for (size_t nChip = 0; nChip < EngineChipNames().size(); ++nChip) {
            CEngineCase c;
            c.op = static_cast<EOperation>(nOp);
            c.nChip = static_cast<int>(nChip);
            c.wEraseFlags = 0x103;
            const CEngineRun run = RunEngineOnSimulator(c);
            if (!run.bRan)
                continue;
            ++nRan;
            SCOPED_TRACE(EngineChipNames()[nChip] + " operation " + std::to_string(nOp));
            EXPECT_EQ(run.strFinding, "");
            EXPECT_FALSE(run.bDeviated);
            // A PIC18F erase without options erases nothing.
            const EOutcome nExpected = EngineChipNames()[nChip] == "PIC18F242" && c.op == EOperation::kErasePM
                                           ? EOutcome::kCancelled
                                           : EOutcome::kDone;
            EXPECT_EQ(run.nOutcome, nExpected) << run.strText;
            EXPECT_EQ(run.nSilentWaits, 0);
            // The same replies as an input give the same run.
            std::vector<BYTE> input = EngineHeader(c);
            input.insert(input.end(), run.replies.begin(), run.replies.end());
            const CEngineRun again = RunEngineInput(input.data(), input.size());
            EXPECT_EQ(again.nOutcome, nExpected);
            EXPECT_EQ(again.replies, run.replies);
            EXPECT_FALSE(again.bDeviated);
        }
    }
    EXPECT_GE(nRan, 50);
}

// Every seed and kept finding runs without a finding.
TEST(EngineHarness, CommittedInputsRunWithoutFindings) {
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        const std::vector<BYTE> input = ReadBytes(entry.path());
        const CEngineRun run = RunEngineInput(input.data(), input.size());
        EXPECT_EQ(run.strFinding, "") << entry.path();
        ++nFiles;
    }
    EXPECT_GE(nFiles, 50);
}

// The oracle itself: a reply the engine judges, changed, is a deviation; and a run that then ends
// done would be a finding. A wrong set-up sum ends the operation without success.
TEST(EngineHarness, ARepliedByteOtherThanTheSimulatorsIsADeviation) {
    CEngineCase c;
    c.op = EOperation::kVerify;
    c.nChip = 3; // PIC16F84A
    const CEngineRun run = RunEngineOnSimulator(c);
    ASSERT_EQ(run.nOutcome, EOutcome::kDone);
    std::vector<BYTE> input = EngineHeader(c);
    input.insert(input.end(), run.replies.begin(), run.replies.end());
    // Reset reply, status, set-up sum: the third reply is judged.
    std::vector<BYTE> changed = input;
    changed[kEngineHeaderSize + 2] ^= 0x01;
    const CEngineRun bad = RunEngineInput(changed.data(), changed.size());
    EXPECT_TRUE(bad.bDeviated);
    EXPECT_NE(bad.nOutcome, EOutcome::kDone);
    EXPECT_EQ(bad.strFinding, "");
    // The reset's reply is not judged.
    changed = input;
    changed[kEngineHeaderSize] ^= 0x5A;
    EXPECT_FALSE(RunEngineInput(changed.data(), changed.size()).bDeviated);
    // Cut short: silence, a time-out, no success, a bounded number of waits.
    const CEngineRun cut = RunEngineInput(input.data(), input.size() - 3);
    EXPECT_EQ(cut.nOutcome, EOutcome::kNoResponse);
    EXPECT_LE(cut.nSilentWaits, 2);
}
