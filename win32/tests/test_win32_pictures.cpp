// The picture buttons of the Windows window: the hover effect, their pictures in each state and
// the keyboard focus.
#include "WindowFixture.h"

namespace {

// The picture button under the cursor shows its pushed picture, the others their normal one.
TEST_F(Win32Window, TheButtonUnderTheCursorStandsOut) {
    const int kButtons[] = {IDC_READ, IDC_BLCHK, IDC_VERIF, IDC_LOAD, IDC_ERSPM, IDC_ERSDM, IDC_ERSCFG};
    const struct {
        int nUnder; // the control under the cursor, 0 for the window itself
        int nPushed;
    } kMoves[] = {
        {IDC_VERIF, IDC_VERIF}, {IDC_LOAD, IDC_LOAD}, {IDC_STATUS_FRAME, 0}, {IDC_READ, IDC_READ}, {0, 0}};
    for (const auto& move : kMoves) {
        HWND hUnder = move.nUnder ? m_window.Control(move.nUnder) : m_window.Window();
        SendMessageW(m_window.Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(hUnder),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        for (int nId : kButtons)
            EXPECT_EQ((SendMessageW(m_window.Control(nId), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0,
                      nId == move.nPushed)
                << "cursor on " << move.nUnder << ", button " << nId;
    }
}

// A picture button drawn into a bitmap of its size: the count of pixels that are not the window's
// grey, and whether its top-left pixel is white (the raised frame of a pushed picture).
struct CDrawn {
    int nNotGrey;
    bool bWhiteCorner;
    std::vector<COLORREF> pixels;
};
CDrawn DrawButton(HWND hButton) {
    RECT rc;
    GetClientRect(hButton, &rc);
    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, rc.right, rc.bottom);
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    SendMessageW(hButton, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hMem), PRF_CLIENT);
    CDrawn drawn = {0, GetPixel(hMem, 0, 0) == RGB(255, 255, 255), {}};
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x) {
            drawn.pixels.push_back(GetPixel(hMem, x, y));
            drawn.nNotGrey += drawn.pixels.back() != RGB(192, 192, 192) ? 1 : 0;
        }
    SelectObject(hMem, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
    return drawn;
}

// A disabled erase button is an empty grey spot; a pushed button shows its framed picture.
TEST_F(Win32Window, PictureButtonsDrawTheirNormalPushedAndDisabledPictures) {
    EXPECT_EQ(DrawButton(m_window.Control(IDC_ERSPM)).nNotGrey, 0);
    const CDrawn read = DrawButton(m_window.Control(IDC_READ));
    EXPECT_GT(read.nNotGrey, 0);
    EXPECT_FALSE(read.bWhiteCorner);
    PickChip("PIC16F84A");
    EXPECT_GT(DrawButton(m_window.Control(IDC_ERSPM)).nNotGrey, 0);
    SendMessageW(m_window.Control(IDC_READ), BM_SETSTATE, TRUE, 0);
    EXPECT_TRUE(DrawButton(m_window.Control(IDC_READ)).bWhiteCorner);
}

// The button with the keyboard focus shows it, once the keyboard cues are shown (a key pressed).
TEST_F(Win32Window, PictureButtonsShowTheKeyboardFocus) {
    SendMessageW(m_window.Window(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    HWND hVerify = m_window.Control(IDC_VERIF);
    const std::vector<COLORREF> unfocused = DrawButton(hVerify).pixels;
    SendMessageW(m_window.Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hVerify), TRUE);
    Pump();
    ASSERT_EQ(GetFocus(), hVerify);
    const std::vector<COLORREF> focused = DrawButton(hVerify).pixels;
    ASSERT_EQ(focused.size(), unfocused.size());
    int nChanged = 0;
    for (size_t i = 0; i < focused.size(); ++i)
        nChanged += focused[i] != unfocused[i] ? 1 : 0;
    EXPECT_GT(nChanged, 20);
}

} // namespace
