// Saves a picture of the window for the documentation when ZELKOR_SCREENSHOT names a PNG file:
//   ZELKOR_SCREENSHOT=docs/screenshot.png xvfb-run -a zelkor_gui_tests --gtest_filter=*Screenshot*
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "support/PtyPair.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Brings the window into a staged mid-programming state, with a chip chosen, a file name, a status
// text and progress at 60 of 100, then copies its rectangle from the screen into a PNG. No
// programming runs; the engine's display calls are made directly.
TEST_F(CGuiTest, Screenshot) {
    const char* pszPath = std::getenv("ZELKOR_SCREENSHOT");
    if (!pszPath)
        GTEST_SKIP() << "ZELKOR_SCREENSHOT not set";
    CPtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    m_pWindow->Engine().m_mapPortDevices["COM1"] = pty.m_strSlavePath;
    wxTEST_DIALOG(StartShown(), wxExpectModal<wxMessageDialog>(wxID_OK));
    m_pWindow->SetComboSel(IDC_CHIP_COMBO, 84);
    m_pWindow->Engine().OnChipCloseUp();
    m_pWindow->SetControlText(IDC_HEX_EDIT, "/home/user/projects/blink/blink.hex");
    m_pWindow->Engine().ShowStatus("Программирование.");
    m_pWindow->Engine().SetProgressRange(100);
    m_pWindow->Engine().SetProgressPos(60);
    m_pWindow->Move(20, 20);
    // Handles events for about 400 ms so the moved window is painted before the screen is read.
    for (int i = 0; i < 20; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const wxRect rect = m_pWindow->GetScreenRect();
    wxBitmap bitmap(rect.GetSize());
    {
        // The inner scope ends the memory DC, releasing the bitmap before it is converted.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(bitmap.ConvertToImage().SaveFile(pszPath, wxBITMAP_TYPE_PNG));
}
