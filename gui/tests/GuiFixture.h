// A main window on a fresh temporary directory, with COM1..COM4 pointing nowhere.
#pragma once

#include "gui/PictureButton.h"
#include "gui/ZelkorWindow.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <filesystem>
#include <string>

class CGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "zelkor-gui-XXXXXX").string();
        ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
        m_dir = strTemplate;
        m_pWindow = new CZelkorWindow();
        m_pWindow->Engine().m_szAppDir = m_dir.string();
        for (const char* pszPort : {"COM1", "COM2", "COM3", "COM4"})
            m_pWindow->Engine().m_mapPortDevices[pszPort] = "/nonexistent/zelkor-" + std::string(pszPort);
        m_pWindow->m_onEnded = [this] { m_bEnded = true; };
    }
    void TearDown() override {
        if (!m_bEnded)
            m_pWindow->Close(true);
        Pump();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void StartShown() {
        m_pWindow->StartUp();
        m_pWindow->Show();
        Pump();
    }
    // Lets the toolkit handle what is queued (paint, deferred calls).
    static void Pump() {
        for (int i = 0; i < 5; ++i) {
            wxTheApp->ProcessPendingEvents();
            if (wxEventLoopBase* pLoop = wxEventLoopBase::GetActive())
                pLoop->YieldFor(wxEVT_CATEGORY_ALL);
        }
    }
    CPictureButton* Button(int nId) { return m_pWindow->PictureButton(nId); }

    std::filesystem::path m_dir;
    CZelkorWindow* m_pWindow = nullptr;
    bool m_bEnded = false;
};
