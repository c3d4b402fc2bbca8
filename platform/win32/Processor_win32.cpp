#include "platform/Thread.h"

#include <windows.h>

#include <cstring>

namespace {

// The processor mask of this thread's binding, 0 when it is not bound.
thread_local DWORD_PTR t_nBoundMask = 0;

} // namespace

void CProcessorBinding::Bind() {
    static_assert(sizeof(DWORD_PTR) <= kOldSetSize);
    if (m_bBound)
        return;
    const DWORD nCpu = GetCurrentProcessorNumber();
    if (nCpu >= sizeof(DWORD_PTR) * 8)
        return;
    const DWORD_PTR nMask = DWORD_PTR{1} << nCpu;
    const DWORD_PTR nOld = SetThreadAffinityMask(GetCurrentThread(), nMask);
    if (nOld == 0)
        return;
    std::memcpy(m_oldSet, &nOld, sizeof nOld);
    m_binder = std::this_thread::get_id();
    t_nBoundMask = nMask;
    m_bBound = true;
}

void CProcessorBinding::Release() {
    if (!m_bBound)
        return;
    if (m_binder == std::this_thread::get_id()) {
        DWORD_PTR nOld = 0;
        std::memcpy(&nOld, m_oldSet, sizeof nOld);
        SetThreadAffinityMask(GetCurrentThread(), nOld);
        t_nBoundMask = 0;
    }
    m_bBound = false;
}

// A new thread gets the process's processors, not its creator's: it binds itself first.
uintptr_t CProcessorBinding::BeginningThreadsMask() {
    return t_nBoundMask;
}

void CProcessorBinding::ApplyToThisThread(uintptr_t nMask) {
    if (nMask != 0)
        SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(nMask));
}
