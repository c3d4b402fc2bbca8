// How long the programmer takes for a blank scan, as the host reckons it, and how long the host
// waits for the scan's answer. The simulator scans at the same rate.
#pragma once

#include "platform/Types.h"
#include "protocol/ProtocolBytes.h"

#include <algorithm>

// The host reckons 5 s per 8192 program-memory cells and announces the time for chips of 8192
// cells or more; smaller chips are answered within the ordinary reply time-out.
constexpr DWORD kBlankScanCellsPerStep = 8192;
constexpr DWORD kBlankScanSecondsPerStep = 5;

// The announced time of a blank scan in seconds; 0 for chips that get no announcement.
constexpr DWORD BlankScanSeconds(DWORD nProgSize) {
    return (nProgSize / kBlankScanCellsPerStep) * kBlankScanSecondsPerStep;
}

// The reply time-out while the programmer scans a chip that gets an announcement: the announced time
// and half as much again, so that a box a little slower than reckoned is not taken for a silent
// one; never less than 60 s.
constexpr DWORD BlankScanTimeoutMs(DWORD nProgSize) {
    return std::max<DWORD>(kLongScanTimeoutMs, BlankScanSeconds(nProgSize) * 1500);
}

// The reckoned rate per cell, in microseconds (610 µs).
constexpr unsigned kBlankScanMicrosPerCell = kBlankScanSecondsPerStep * 1000000 / kBlankScanCellsPerStep;
