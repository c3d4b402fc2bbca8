/*
 * Finds dialog templates and combo-box texts by a linear scan of constant tables filled from the
 * included .inc files.
 */
#include "win32/Layout.h"

namespace {

const CTemplateDialog kDialogs[] = {
#include "Layout.inc"
};

const struct {
    int nId;
    const char* pszText;
} kComboItems[] = {
#include "ComboItems.inc"
};

} // namespace

// The pointer refers to the static table, so the caller must not free it.
const CTemplateDialog* FindTemplateDialog(int nDialogId) {
    for (const CTemplateDialog& dialog : kDialogs)
        if (dialog.nId == nDialogId)
            return &dialog;
    return nullptr;
}

// An unknown id gives an empty list.
std::vector<const char*> TemplateComboItems(int nComboId) {
    std::vector<const char*> items;
    for (const auto& item : kComboItems)
        if (item.nId == nComboId)
            items.push_back(item.pszText);
    return items;
}
