// The simulator served on a pseudo-terminal and on a link's queues.
#include "link/SerialLink.h"
#include "sim/SimRunners.h"
#include "support/ParamNames.h"
#include "support/SimRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<BYTE>;

// Reads exactly n bytes from fd, waiting at most nTimeoutMs for each.
Bytes ReadBytes(int fd, size_t n, int nTimeoutMs = 2000) {
    Bytes out;
    // Short results are the failure signal here: a timeout, an error or an end of file leaves
    // fewer than n bytes, and the caller's comparison fails instead of hanging.
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        // The timeout starts anew with each poll, so a slow but steady sender is not cut off.
        if (poll(&p, 1, nTimeoutMs) <= 0)
            break;
        BYTE buf[64];
        // The cap at n - out.size() leaves later bytes in the terminal for the next call. With n =
        // 2059 and 2048 bytes already in, at most 11 are asked for.
        ssize_t nRead = read(fd, buf, std::min(sizeof buf, n - out.size()));
        if (nRead <= 0)
            break;
        out.insert(out.end(), buf, buf + nRead);
    }
    return out;
}

// Returns -1 when the open fails; otherwise the caller owns the descriptor and must close it.
// O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
int OpenRaw(const std::string& strPath) {
    int fd = open(strPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t;
    tcgetattr(fd, &t);
    // Without raw mode the line discipline would hold input back until a newline, echo it, and
    // translate or act on bytes such as 0x0D and 0x03, which are plain data here.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// The parameter goes straight to CSimPtyRunner::Start, so each TEST_P below runs once for false
// and once for true.
class SimRunners : public ::testing::TestWithParam<bool> {};

TEST_P(SimRunners, PtyServesARawExchange) {
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic16F84A);
    sim.m_nProgramMicrosPerWord = 100;
    CSimPtyRunner runner(sim);
    ASSERT_TRUE(runner.Start(GetParam()));
    ASSERT_NE(runner.SlavePath().find("/dev/pts/"), std::string::npos);
    int fd = OpenRaw(runner.SlavePath());
    ASSERT_GE(fd, 0);
    const Bytes setup = {0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00};
    ASSERT_EQ(write(fd, setup.data(), setup.size()), static_cast<ssize_t>(setup.size()));
    EXPECT_EQ(ReadBytes(fd, 3), (Bytes{0x01, 0x81, 0x30}));
    // The chunk is count 2, address 0x0000 and data 05 28, low byte first for the word 0x2805.
    // Then comes the checksum 02 + 00 + 00 + 05 + 28 = 0x2F, and 0xFF closes the stream.
    const Bytes program = {0x04, 0x02, 0x00, 0x00, 0x05, 0x28, 0x2F, 0xFF};
    ASSERT_EQ(write(fd, program.data(), program.size()), static_cast<ssize_t>(program.size()));
    EXPECT_EQ(ReadBytes(fd, 1), Bytes{0x85});
    // A whole read stream: 2 × 1029 cell bytes and the checksum.
    const Bytes read = {0x03, 0x00, 0x08};
    ASSERT_EQ(write(fd, read.data(), read.size()), 3);
    Bytes stream = ReadBytes(fd, 2059);
    ASSERT_EQ(stream.size(), 2059u);
    EXPECT_EQ(stream[0], 0x05);
    EXPECT_EQ(stream[1], 0x28);
    close(fd);
    runner.Stop();
    EXPECT_FALSE(runner.IsRunning());
    std::lock_guard<std::mutex> lock(sim.m_mutex);
    EXPECT_EQ(sim.CellAt(0), 0x2805);
    EXPECT_TRUE(sim.m_protocolErrors.empty());
}

// A host that goes in the middle of a command (killed, or it just closed the port): the next host
// finds a box that waits for a command.
TEST_P(SimRunners, HostThatWentLeavesTheBoxWaitingForACommand) {
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic16F84A);
    sim.m_nProgramMicrosPerWord = 100;
    CSimPtyRunner runner(sim);
    ASSERT_TRUE(runner.Start(GetParam()));
    const Bytes setup = {0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00};
    const Bytes setupReply = {0x01, 0x81, 0x30};
    // The box has taken every byte sent so far.
    auto takenAll = [&sim](uint64_t nSent) {
        // The lock is released at the end of each pass, before the sleep in the loop header, so
        // the simulator can take the mutex and move its counter on.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            std::lock_guard<std::mutex> lock(sim.m_mutex);
            if (sim.m_nBytesReceived >= nSent)
                return true;
        }
        return false;
    };
    uint64_t nSent = 0;
    // Both hosts use the same runner. Had the box kept the first host's unfinished chunk, it would
    // take the second host's setup bytes as its data and the reply would not match.
    for (int nHost = 0; nHost < 2; ++nHost) {
        int fd = OpenRaw(runner.SlavePath());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, setup.data(), setup.size()), static_cast<ssize_t>(setup.size()));
        EXPECT_EQ(ReadBytes(fd, 3), setupReply) << nHost;
        // A program stream whose second chunk stops after its address.
        const Bytes program = {0x04, 0x02, 0x00, 0x00, 0x05, 0x28, 0x2F, 0x02, 0x02, 0x00};
        ASSERT_EQ(write(fd, program.data(), program.size()), static_cast<ssize_t>(program.size()));
        EXPECT_EQ(ReadBytes(fd, 1), Bytes{0x85}) << nHost;
        // The counter runs on across hosts: 8 + 10 = 18 bytes after the first, 36 after the
        // second.
        nSent += setup.size() + program.size();
        // Closing earlier could cut in before the box has read the chunk's tail, and the test
        // would no longer be sure to leave it in the middle of a command.
        ASSERT_TRUE(takenAll(nSent));
        close(fd);
    }
    runner.Stop();
    std::lock_guard<std::mutex> lock(sim.m_mutex);
    EXPECT_EQ(sim.CellAt(0), 0x2805);
    // The streamed part is evaluated just when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(sim.m_protocolErrors.empty()) << sim.m_protocolErrors.front();
}

INSTANTIATE_TEST_SUITE_P(PacedAndNot, SimRunners, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Paced" : "Unpaced"); });

TEST(SimRunnersPty, PortMayBeClosedAndOpenedAgain) {
    CSimulator sim;
    sim.SetSocketRow(simrows::kSpi256);
    CSimPtyRunner runner(sim);
    ASSERT_TRUE(runner.Start());
    for (int i = 0; i < 2; ++i) {
        int fd = OpenRaw(runner.SlavePath());
        ASSERT_GE(fd, 0);
        BYTE by = 0x01;
        ASSERT_EQ(write(fd, &by, 1), 1);
        EXPECT_EQ(ReadBytes(fd, 1), Bytes{0x01});
        close(fd);
    }
}

TEST(SimRunnersQueues, PeerAnswersOnTheLinksQueues) {
    CSimulator sim;
    sim.SetSocketRow(simrows::kPic16F84A);
    CSerialLink link;
    CSimQueuePeer peer(sim, link);
    peer.Start();
    for (BYTE by : std::initializer_list<BYTE>{0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00})
        link.m_txQueue.Put(by);
    Bytes replies;
    CEvent* events[1] = {&link.m_rxQueue.m_evData};
    // Result 0 is the index of the single event; another result ends the wait, and the short reply
    // then fails the comparison. The inner loop empties the queue because one wake-up may stand
    // for several bytes.
    while (replies.size() < 3 && WaitForAnyEvent(events, 1, 2000) == 0) {
        BYTE by;
        while (link.m_rxQueue.Get(by))
            replies.push_back(by);
    }
    EXPECT_EQ(replies, (Bytes{0x01, 0x81, 0x30}));
    peer.Stop();
}

} // namespace
