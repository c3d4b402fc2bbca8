// Handshakes with a thread that is about to block: instead of sleeping "long enough" for it to
// reach its wait, a test waits until the kernel shows the thread asleep in a wait (Linux, from
// /proc). A signal sent or a port closed after that reaches a thread that really sleeps, however
// loaded the machine is.
//
//   std::atomic<long> nWaiter{0};
//   std::thread setter([&] { WaitUntilThreadSleeps(nWaiter); event.SetEvent(); });
//   nWaiter = ThisThreadId();
//   WaitForAnyEvent(&pEvent, 1, INFINITE_WAIT);
#pragma once

#include <atomic>

// The kernel's id of the calling thread.
long ThisThreadId();

// Waits until nThreadId is set (by the thread itself, right before its wait) and that thread is
// asleep in a blocking wait (poll, futex, select, epoll). Returns false when this
// did not happen within nTimeoutMs; the caller goes on then, its own checks tell the outcome.
bool WaitUntilThreadSleeps(const std::atomic<long>& nThreadId, int nTimeoutMs = 10000);
