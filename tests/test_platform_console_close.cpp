// The console's close, log-off and shut-down events on Windows: the handler keeps the process
// alive until the program has ended its work, since Windows ends it as soon as the handler returns.
#include "platform/Signals.h"
#include "platform/Sync.h"
#include "platform/win32/ConsoleControl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

TEST(ConsoleClose, EndEventsWaitForTheWorkToEndAndCountAsSigterm) {
    for (unsigned long dwType : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        SCOPED_TRACE(dwType);
        CEvent stop(false, true);
        RouteStopSignals(&stop);
        std::atomic<bool> bWorkEnded{false};
        bool bReturnedAfterTheEnd = false;
        int nResult = -1;
        std::thread handler([&] {
            nResult = HandleConsoleControl(dwType);
            bReturnedAfterTheEnd = bWorkEnded.load();
        });
        CEvent* pStop = &stop;
        ASSERT_EQ(WaitForAnyEvent(&pStop, 1, 60000), 0) << "the stop event was not signalled";
        EXPECT_EQ(CaughtStopSignal(), SIGTERM);
        // A second request is not taken: the system's default ends the process at once.
        EXPECT_EQ(HandleConsoleControl(CTRL_C_EVENT), FALSE);
        // The program's end: the handler returns only now.
        bWorkEnded = true;
        RouteStopSignals(nullptr);
        handler.join();
        EXPECT_TRUE(bReturnedAfterTheEnd);
        EXPECT_EQ(nResult, TRUE);
    }
}

TEST(ConsoleClose, CtrlCAndCtrlBreakReturnAtOnce) {
    for (unsigned long dwType : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        CEvent stop(false, true);
        RouteStopSignals(&stop);
        EXPECT_EQ(HandleConsoleControl(dwType), TRUE);
        EXPECT_EQ(CaughtStopSignal(), dwType == CTRL_C_EVENT ? SIGINT : SIGTERM);
        RouteStopSignals(nullptr);
    }
    // Nothing routed: the default action.
    EXPECT_EQ(HandleConsoleControl(CTRL_CLOSE_EVENT), FALSE);
}

} // namespace
