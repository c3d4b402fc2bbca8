// The processors a thread may run on, for tests of the link's processor binding.
#pragma once

#include <string>

class CWorkerThread;

// The calling thread's processor numbers, each followed by a space ("0 1 2 3 ").
std::string ThisThreadsProcessors();
// The same of a running worker thread.
std::string WorkerThreadsProcessors(CWorkerThread& thread);
// Moves the calling thread onto processor nProcessor and gives it its processors back at once: it
// runs there now, but may move again.
void StepOntoProcessor(int nProcessor);
// Whether such a set names a single processor.
inline bool IsOneProcessor(const std::string& strSet) {
    return strSet.find(' ') == strSet.size() - 1;
}
