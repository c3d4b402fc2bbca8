// A programmer that answers in the caller's own thread: the host's bytes are handed to it as they
// are sent, and its replies are pulled one at a time as the host waits for them. No worker thread,
// no queue and no clock: a reply that does not come is a reply time-out at once. Fuzz harnesses
// and the replay of recorded sessions are such programmers.
#pragma once

#include "platform/Types.h"

#include <vector>

class CReplySource {
public:
    virtual ~CReplySource() = default;
    // One byte the host sends, in order.
    virtual void HostSent(BYTE by) = 0;
    // The next reply byte, for a wait of at most nTimeoutMs; false: nothing comes within it.
    virtual bool NextReply(DWORD nTimeoutMs, BYTE* pby) = 0;
    // The host drops whatever has arrived unread (before a set-up, at the closing step): the
    // bytes the programmer had sent by then beyond the replies taken, none by default.
    virtual void DropArrived(std::vector<BYTE>& dropped) { (void)dropped; }
};
