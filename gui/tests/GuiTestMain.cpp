// Runs the window tests inside a wx application with an active event loop, so that modal boxes,
// deferred calls and painting behave as in the program.
#include "gui/ZelkorWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

namespace {
class CTestApp : public wxApp {
public:
    bool OnInit() override {
        SetAppName("zelkor");
        SetAppDisplayName("Zelkor");
        return true;
    }
};
} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new CTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "no display: run the window tests under xvfb-run\n");
        return 1;
    }
    InitZelkorResources();
    int nResult;
    {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        nResult = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return nResult;
}
