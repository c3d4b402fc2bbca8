/*
 * Serves pictures compiled into the program, so no picture file is read at run time. Button
 * pictures are XPM data found by a key made of caption and kind; the application icon is an XPM at
 * 32 pixels, joined in the bundle by larger PNG images decoded from memory.
 */
#include "gui/Pictures.h"

#include "pictures/blchkd.xpm"
#include "pictures/blchku.xpm"
#include "pictures/erscfgd.xpm"
#include "pictures/erscfgu.xpm"
#include "pictures/ersdmd.xpm"
#include "pictures/ersdmu.xpm"
#include "pictures/erspmd.xpm"
#include "pictures/erspmu.xpm"
#include "pictures/ersx.xpm"
#include "pictures/helpu.xpm"
#include "pictures/loadd.xpm"
#include "pictures/loadu.xpm"
#include "pictures/readd.xpm"
#include "pictures/readu.xpm"
#include "pictures/verifd.xpm"
#include "pictures/verifu.xpm"
#include "pictures/zelkor32.xpm"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstddef>

// The arrays are declared without a bound, so sizeof can't give their length and each comes with
// its own size.
extern const unsigned char kZelkorIcon48[];
extern const std::size_t kZelkorIcon48_size;
extern const unsigned char kZelkorIcon128[];
extern const std::size_t kZelkorIcon128_size;

namespace {

// Keys must be lower case, as the search lowers only the name it is asked for.
struct PictureEntry {
    const char* pszName; // caption + kind, lower case
    const char* const* ppXpm;
};

// The three erase buttons share one plain grey disabled picture.
const PictureEntry kPictures[] = {
    {"readu", readu_xpm},   {"readd", readd_xpm},   {"blchku", blchku_xpm},   {"blchkd", blchkd_xpm},
    {"verifu", verifu_xpm}, {"verifd", verifd_xpm}, {"loadu", loadu_xpm},     {"loadd", loadd_xpm},
    {"erspmu", erspmu_xpm}, {"erspmd", erspmd_xpm}, {"erspmx", ersx_xpm},     {"ersdmu", ersdmu_xpm},
    {"ersdmd", ersdmd_xpm}, {"ersdmx", ersx_xpm},   {"erscfgu", erscfgu_xpm}, {"erscfgd", erscfgd_xpm},
    {"erscfgx", ersx_xpm},  {"helpu", helpu_xpm},
};

} // namespace

wxBitmap LoadButtonPicture(const wxString& strCaption, char chKind) {
    // "ErsPM" with 'X' becomes "erspmx" and finds the shared grey picture; "Read" with 'X' becomes
    // "readx", which has no entry, so the result is an invalid bitmap.
    const wxString strName = (strCaption + wxString(chKind)).Lower();
    for (const PictureEntry& entry : kPictures)
        if (strName == entry.pszName)
            return wxBitmap(entry.ppXpm);
    return wxBitmap();
}

wxIcon LoadAppIcon() {
    return wxIcon(zelkor32_xpm);
}

wxIconBundle LoadAppIcons() {
    wxIconBundle icons(LoadAppIcon());
    // The PNG handler is registered once, however often this runs; wxImage owns it from then on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const struct {
        const unsigned char* pData;
        std::size_t nSize;
    } pngs[] = {{kZelkorIcon48, kZelkorIcon48_size}, {kZelkorIcon128, kZelkorIcon128_size}};
    for (const auto& [pData, nSize] : pngs) {
        // The stream reads the array in place, without a copy.
        wxMemoryInputStream stream(pData, nSize);
        wxImage image(stream, wxBITMAP_TYPE_PNG);
        // An image that can't be decoded is left out, and the bundle still has the 32-pixel icon.
        if (image.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(image));
            icons.AddIcon(icon);
        }
    }
    return icons;
}
