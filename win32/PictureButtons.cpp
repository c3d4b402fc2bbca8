// The picture buttons of the Windows window: their bitmaps, their drawing, and the hover effect.
#include "win32/ZelkorWin.h"

#include "app/ControlIds.h"
#include "app/Operations.h"
#include "win32/WindowUtil.h"

#include <vector>

namespace {

// The picture buttons: every operation's and Help.
std::vector<int> PictureButtons() {
    std::vector<int> ids;
    for (const COperation& row : WindowOperations())
        ids.push_back(row.nControlId);
    ids.push_back(ID_HELP);
    return ids;
}

} // namespace

void CZelkorWin::LoadPictures() {
    for (int nId : PictureButtons()) {
        HWND hButton = Control(nId);
        const std::wstring wstrCaption = WindowText(hButton);
        for (char chKind : {'U', 'D', 'X'}) {
            const std::wstring wstrName = wstrCaption + static_cast<wchar_t>(chKind);
            if (HBITMAP hBitmap = LoadBitmapW(Instance(), wstrName.c_str()))
                m_pictures[nId][chKind] = hBitmap;
        }
        // The button takes the size of its normal picture.
        BITMAP bm = {};
        auto it = m_pictures[nId].find('U');
        if (it != m_pictures[nId].end() && GetObjectW(it->second, sizeof(bm), &bm))
            SetWindowPos(hButton, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
    }
}

void CZelkorWin::OnDrawItem(const DRAWITEMSTRUCT& item) {
    auto itButton = m_pictures.find(static_cast<int>(item.CtlID));
    if (itButton == m_pictures.end())
        return;
    const auto& pictures = itButton->second;
    char chKind = 'U';
    if ((item.itemState & ODS_DISABLED) && pictures.count('X'))
        chKind = 'X';
    else if ((item.itemState & ODS_SELECTED) && pictures.count('D'))
        chKind = 'D';
    auto it = pictures.find(chKind);
    if (it == pictures.end())
        return;
    HDC hMem = CreateCompatibleDC(item.hDC);
    HGDIOBJ hOld = SelectObject(hMem, it->second);
    BITMAP bm = {};
    GetObjectW(it->second, sizeof(bm), &bm);
    // A smaller picture (the disabled one) leaves the rest of the button in the window's grey.
    FillRect(item.hDC, &item.rcItem, m_hGreyBrush);
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, bm.bmWidth, bm.bmHeight, hMem, 0, 0, SRCCOPY);
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
    // The keyboard focus shows as the system's dotted rectangle inside the picture's frame, unless
    // the system hides the keyboard cues (no key pressed yet).
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT rcFocus = item.rcItem;
        InflateRect(&rcFocus, -3, -3);
        DrawFocusRect(item.hDC, &rcFocus);
    }
}

void CZelkorWin::OnSetCursor(HWND hUnder) {
    auto setPushed = [](HWND hButton, bool bPushed) {
        const bool bNow = (SendMessageW(hButton, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        if (bNow != bPushed)
            SendMessageW(hButton, BM_SETSTATE, bPushed, 0);
    };
    // "Read" keeps its state while it has the keyboard focus and the cursor is over it.
    HWND hRead = Control(IDC_READ);
    if (hUnder == hRead) {
        if (!(SendMessageW(hRead, BM_GETSTATE, 0, 0) & BST_FOCUS))
            setPushed(hRead, true);
    } else {
        setPushed(hRead, false);
    }
    for (const COperation& row : WindowOperations())
        if (row.nControlId != IDC_READ)
            setPushed(Control(row.nControlId), hUnder == Control(row.nControlId));
}
