// The pictures of the window: the eight button pictures and the application icon.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

// The picture of a button caption ("Read", "ErsPM", ...) and a kind: 'U' normal, 'D' pushed,
// 'X' disabled. Caption and kind match without regard to case; an invalid bitmap where the
// button has no such picture.
wxBitmap LoadButtonPicture(const wxString& strCaption, char chKind);

// Icon 128: the application's icon (32 x 32), and the same in every size the desktop may want.
wxIcon LoadAppIcon();
wxIconBundle LoadAppIcons();
