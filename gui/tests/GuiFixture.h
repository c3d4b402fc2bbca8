// A main window on a fresh temporary directory, with COM1..COM4 pointing nowhere.
#pragma once

#include "gui/PictureButton.h"
#include "gui/ZelkorWindow.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <filesystem>
#include <string>

// Gives each test its own window, built but not started, so a derived fixture can swap a port's
// device between SetUp and StartShown, which starts the engine. TearDown closes the window unless
// the test already ended it.
class CGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.IsValid());
        m_pWindow = new CZelkorWindow();
        m_pWindow->Engine().m_szAppDir = m_dir.string();
        for (const char* pszPort : {"COM1", "COM2", "COM3", "COM4"})
            m_pWindow->Engine().m_mapPortDevices[pszPort] = "/nonexistent/zelkor-" + std::string(pszPort);
        m_pWindow->m_onEnded = [this] { m_bEnded = true; };
    }
    void TearDown() override {
        // m_pWindow isn't cleared when the window ends, so after m_onEnded it may dangle.
        if (!m_bEnded)
            m_pWindow->Close(true);
        Pump();
    }
    void StartShown() {
        m_pWindow->StartUp();
        m_pWindow->Show();
        Pump();
    }
    // Lets the toolkit handle what is queued (paint, deferred calls).
    static void Pump() {
        // Handling one event can queue others, hence several rounds.
        for (int i = 0; i < 5; ++i) {
            wxTheApp->ProcessPendingEvents();
            if (wxEventLoopBase* pLoop = wxEventLoopBase::GetActive())
                pLoop->YieldFor(wxEVT_CATEGORY_ALL);
        }
    }
    CPictureButton* Button(int nId) { return m_pWindow->PictureButton(nId); }

    CTempDir m_temp{"zelkor-gui"};
    // Initialised from m_temp, so it must stay declared after it.
    const std::filesystem::path m_dir = m_temp.Path();
    CZelkorWindow* m_pWindow = nullptr;
    bool m_bEnded = false;
};
