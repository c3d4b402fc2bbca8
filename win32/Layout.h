// The control rectangles of the dialog templates, generated from the same layout as zelkor.rc,
// so that a test can hold the window it sees against the template.
#pragma once

#include <vector>

enum class EControlKind {
    kPlain,   // placed and sized as in the template
    kPicture, // placed as in the template, sized to its picture
    kCombo,   // the height in the template is that of the dropped list
    kIcon,    // placed as in the template, sized to the icon
};

struct CTemplateControl {
    int nId;
    int x, y, cx, cy; // dialog units
    EControlKind kind;
    bool bVisible;
};

struct CTemplateDialog {
    int nId;
    int cx, cy; // dialog units
    std::vector<CTemplateControl> controls;
};

// nullptr for an id that has no template.
const CTemplateDialog* FindTemplateDialog(int nDialogId);

// The items a combo box of the templates lists, in order.
std::vector<const char*> TemplateComboItems(int nComboId);

// Resource ids of the templates and of the other resources.
enum : int {
    IDD_ABOUTBOX = 100,
    IDD_ZELKOR_DIALOG = 102,
    IDD_SPI_STATUS = 170,
    IDD_ERASE_OPTIONS = 179,
    IDS_ABOUTBOX = 101,
    IDR_MAINFRAME = 128,
    IDM_ABOUTBOX = 16,
};
