// The two-way line model between the host and the simulated box, on times it is given: the
// host's bytes cross the line back to back, the box answers once a request has arrived and its
// work is done, and the replies follow each other back to back.
#include "sim/SimLine.h"
#include "support/SimRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = CSimLine::Clock;
constexpr auto kB = CSimLine::kByteTime;

// Set-up exchange of a PIC16F84A: 0x01 and 0x00 are answered at once, the six bytes of 0x02 by
// their sum.
const std::vector<BYTE> kSetup = {0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00};
// Program one word after the set-up: the chunk is answered by 0x85 once the word is programmed.
const std::vector<BYTE> kProgramOneWord = {0x04, 0x02, 0x00, 0x00, 0x05, 0x28, 0x2F};

struct CSend {
    std::vector<BYTE> bytes;
    long nSentAt; // in byte times
};

struct LineCase {
    const char* pszName;
    bool bPaced;
    unsigned nProgramMicros;
    std::vector<CSend> sends;
    std::vector<BYTE> replies;
    std::vector<Clock::duration> dues; // of the replies, from the start
};

const std::chrono::microseconds kWork{1000};

class SimLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SimLine, RepliesAreDueWhenTheLineAndTheBoxAllowIt) {
    const LineCase& c = GetParam();
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic16F84A);
    sim.m_nProgramMicrosPerWord = c.nProgramMicros;
    CSimLine line(sim, c.bPaced);
    const Clock::time_point t0 = Clock::now();
    std::vector<CSimLine::CTimedByte> replies;
    for (const CSend& send : c.sends)
        for (BYTE by : send.bytes)
            line.HostByte(by, t0 + send.nSentAt * kB, replies);
    std::vector<BYTE> bytes;
    std::vector<Clock::duration> dues;
    for (const CSimLine::CTimedByte& reply : replies) {
        bytes.push_back(reply.by);
        dues.push_back(reply.due - t0);
    }
    EXPECT_EQ(bytes, c.replies);
    EXPECT_EQ(dues, c.dues);
    EXPECT_TRUE(sim.m_protocolErrors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimLine,
    ::testing::Values(
        // Eight bytes sent together arrive one byte time apart; each reply takes one more, and
        // the second reply waits for the first to leave the line.
        LineCase{"BackToBack", true, 0, {{kSetup, 0}}, {0x01, 0x81, 0x30}, {2 * kB, 3 * kB, 9 * kB}},
        // A byte sent after an idle spell starts from when it was sent.
        LineCase{"AfterAPause",
                 true,
                 0,
                 {{{0x01}, 0}, {{0x00}, 10}, {{0x02, 0x00, 0x30, 0x00, 0x00, 0x00}, 20}},
                 {0x01, 0x81, 0x30},
                 {2 * kB, 12 * kB, 27 * kB}},
        // A byte sent while the line still carries earlier ones waits for them.
        LineCase{"QueuedBehind",
                 true,
                 0,
                 {{{0x01, 0x00}, 0}, {{0x02, 0x00, 0x30, 0x00, 0x00, 0x00}, 1}},
                 {0x01, 0x81, 0x30},
                 {2 * kB, 3 * kB, 9 * kB}},
        // The programming time passes between the chunk's arrival and its reply.
        LineCase{"ProgrammingTime",
                 true,
                 1000,
                 {{kSetup, 0}, {kProgramOneWord, 20}},
                 {0x01, 0x81, 0x30, 0x85},
                 {2 * kB, 3 * kB, 9 * kB, 28 * kB + kWork}},
        // Without the line every reply is due when its request was sent.
        LineCase{"Unpaced",
                 false,
                 1000,
                 {{kSetup, 0}, {kProgramOneWord, 20}},
                 {0x01, 0x81, 0x30, 0x85},
                 {0 * kB, 0 * kB, 0 * kB, 20 * kB}}),
    [](const auto& p) { return std::string(p.param.pszName); });

// A read stream leaves back to back after its request has arrived: 2 × 1029 cells and the sum.
TEST(SimLineStream, ReadStreamFollowsItsRequestByteAfterByte) {
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic16F84A);
    CSimLine line(sim, true);
    const Clock::time_point t0 = Clock::now();
    std::vector<CSimLine::CTimedByte> replies;
    std::vector<BYTE> request = kSetup;
    request.insert(request.end(), {0x03, 0x00, 0x08});
    for (BYTE by : request)
        line.HostByte(by, t0, replies);
    ASSERT_EQ(replies.size(), 3u + 2059u);
    for (size_t i = 3; i < replies.size(); ++i)
        ASSERT_EQ(replies[i].due - t0, static_cast<long>(11 + i - 2) * kB) << "reply byte " << i;
}

} // namespace
