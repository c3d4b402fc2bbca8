// The 19 200 baud line between the host and the simulated box, in both directions: each byte takes
// ten bit times in its direction, bytes that are waiting follow each other back to back, the box
// takes a byte once it has arrived whole, does its work (programming, scanning) and only then
// starts its reply. Pure arithmetic on the times it is given, so that a runner supplies the clock.
#pragma once

#include "sim/Simulator.h"

#include <chrono>
#include <vector>

// Line time of one byte at 19 200 baud, 8N1 (10 bits), in nanoseconds.
constexpr long kByteTimeNs = 520833;

class CSimLine {
public:
    using Clock = std::chrono::steady_clock;
    struct CTimedByte {
        BYTE by;
        Clock::time_point due; // when its last bit has reached the host
    };

    // bPaced false: no line at all, every reply is due at once.
    CSimLine(CSimulator& sim, bool bPaced) : m_sim(sim), m_bPaced(bPaced) {}

    // A byte the host handed to its port at tSent: it goes through the simulator (under its lock),
    // and the replies it causes are appended to replies in order, each with its due time.
    void HostByte(BYTE by, Clock::time_point tSent, std::vector<CTimedByte>& replies);
    // An idle line in both directions, and a box with no work left.
    void Reset();

    static constexpr std::chrono::nanoseconds kByteTime{kByteTimeNs};

private:
    CSimulator& m_sim;
    const bool m_bPaced;
    Clock::time_point m_toBoxFree{};  // when the host's direction is free again
    Clock::time_point m_boxFree{};    // when the box is done with its work
    Clock::time_point m_toHostFree{}; // when the reply direction is free again
    std::vector<BYTE> m_out;
};
