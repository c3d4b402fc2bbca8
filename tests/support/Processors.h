// The processors a thread may run on, for tests of the link's processor binding.
#pragma once

#include <string>

// The calling thread's processor numbers, each followed by a space ("0 1 2 3 ").
std::string ThisThreadsProcessors();
// Whether such a set names a single processor.
inline bool IsOneProcessor(const std::string& strSet) {
    return strSet.find(' ') == strSet.size() - 1;
}
