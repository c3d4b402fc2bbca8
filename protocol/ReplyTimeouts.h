// How long the host waits for the programmer: the ordinary reply time-out, and the wait for the
// answer of a blank scan of a chip large enough to get a time announcement. The engine takes them
// as a value, so that a harness or a slow line can set them; the defaults are the box's.
#pragma once

#include "platform/Types.h"
#include "protocol/BlankScanTime.h"
#include "protocol/ProtocolBytes.h"

#include <algorithm>

struct CReplyTimeouts {
    DWORD nReplyMs = kReplyTimeoutMs;
    // The blank scan's wait: at least nScanMinMs, and nScanPerSecondMs for each announced second.
    DWORD nScanMinMs = kLongScanTimeoutMs;
    DWORD nScanPerSecondMs = 1500;

    DWORD BlankScanMs(DWORD nProgSize) const {
        return std::max<DWORD>(nScanMinMs, BlankScanSeconds(nProgSize) * nScanPerSecondMs);
    }
};
