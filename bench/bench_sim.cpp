// The simulator on a pseudo-terminal: how close the paced runner keeps to the 19 200 baud line, and
// how fast the unpaced runner and the bare state machine go.
//
//   bench_sim            a PIC16F84A read (2 059 reply bytes) and a PIC18F452 read (32 769) paced,
//                        the same unpaced, and the state machine alone on the largest read
#include "sim/SimRunners.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// clang-format off
const CChipRow kPic16F84A = {"PIC16F84A", 4,  1024,  64, 1, 0x00, 0x30, 0x00, 0x00, 0, 0x08, 0x00, 0x64, 0x89, 0x8B, 0x00, 1, 0, -1};
const CChipRow kPic18F452 = {"PIC18F452", 5, 16384, 256, 7, 0x00, 0xB0, 0x00, 0x00, 0, 0x08, 0x0E, 0x01, 0x09, 0x0B, 0x1F, 0, 0,  2};
// clang-format on

struct Run {
    const CChipRow* pRow;
    std::vector<BYTE> setup, read;
    size_t nReplyBytes;
};

// Sends the set-up and the read, takes every reply byte; returns the seconds from the read command
// to the last byte, or a negative value when bytes are missing.
double TimeRead(const Run& run, bool bPaced) {
    CSimulator sim;
    sim.SetSocketRow(*run.pRow);
    CSimPtyRunner runner(sim);
    if (!runner.Start(bPaced))
        return -1;
    int fd = open(runner.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    auto take = [&](size_t n) {
        std::vector<BYTE> buf(4096);
        size_t nGot = 0;
        pollfd p{fd, POLLIN, 0};
        while (nGot < n && poll(&p, 1, 5000) > 0) {
            ssize_t k = read(fd, buf.data(), buf.size());
            if (k <= 0)
                break;
            nGot += static_cast<size_t>(k);
        }
        return nGot;
    };
    if (write(fd, run.setup.data(), run.setup.size()) < 0 || take(3) != 3)
        return -1;
    auto t0 = Clock::now();
    if (write(fd, run.read.data(), run.read.size()) < 0)
        return -1;
    size_t nGot = take(run.nReplyBytes);
    double d = std::chrono::duration<double>(Clock::now() - t0).count();
    close(fd);
    return nGot == run.nReplyBytes ? d : -1;
}

} // namespace

int main() {
    const Run runs[] = {
        {&kPic16F84A, {0x01, 0x00, 0x02, 0x00, 0x30, 0x00, 0x00, 0x00}, {0x03, 0x00, 0x08}, 2 * 1029 + 1},
        {&kPic18F452, {0x01, 0x00, 0x02, 0x00, 0xB0, 0x00, 0x00, 0x00}, {0x03, 0x00, 0x80}, 2 * 16384 + 1},
    };
    std::printf("%-10s %8s %12s %12s %12s\n", "chip", "bytes", "line (s)", "paced (s)", "unpaced (s)");
    for (const Run& run : runs) {
        double dLine = static_cast<double>(run.nReplyBytes - 1) * kByteTimeNs * 1e-9;
        double dPaced = TimeRead(run, true), dUnpaced = TimeRead(run, false);
        std::printf("%-10s %8zu %12.3f %12.3f %12.4f\n", run.pRow->pszName, run.nReplyBytes, dLine, dPaced,
                    dUnpaced);
    }
    // The state machine alone: the PIC18F452 read, repeated.
    CSimulator sim;
    sim.SetSocketRow(kPic18F452);
    std::vector<BYTE> out;
    for (BYTE by : runs[1].setup)
        sim.Receive(by, out);
    const int nRepeats = 200;
    auto t0 = Clock::now();
    size_t nBytes = 0;
    for (int i = 0; i < nRepeats; ++i) {
        out.clear();
        for (BYTE by : runs[1].read)
            sim.Receive(by, out);
        nBytes += out.size();
    }
    double d = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("state machine: %.1f MB of read stream per second\n", static_cast<double>(nBytes) / d / 1e6);
    return 0;
}
