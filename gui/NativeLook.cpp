#include "gui/NativeLook.h"

#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

void FitUntitledFrame(wxStaticBox* pBox) {
#ifdef __WXGTK3__
    if (!pBox || !pBox->GetLabel().empty())
        return;
    // The empty title stays in place, hidden, since the toolkit's frame code expects it there; a
    // hidden title takes no room.
    if (GtkWidget* pTitle = gtk_frame_get_label_widget(GTK_FRAME(pBox->GetHandle())))
        gtk_widget_hide(pTitle);
#else
    (void)pBox;
#endif
}

void FitProgressBarHeight(wxGauge* pGauge) {
#ifdef __WXGTK3__
    if (!pGauge)
        return;
    // The trough's border takes one pixel on each side, the bar's own border one more inside it.
    const int nHeight = pGauge->GetSize().GetHeight();
    const wxString strCss = wxString::Format("progressbar trough { min-height: %dpx; }"
                                             " progressbar progress { min-height: %dpx; }",
                                             nHeight > 2 ? nHeight - 2 : 0, nHeight > 4 ? nHeight - 4 : 0);
    GtkCssProvider* pProvider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(pProvider, strCss.utf8_str(), -1, nullptr);
    // A provider of this widget's own: the trough and bar are parts of it, other widgets keep the
    // theme's look.
    gtk_style_context_add_provider(gtk_widget_get_style_context(pGauge->GetHandle()),
                                   GTK_STYLE_PROVIDER(pProvider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(pProvider);
#else
    (void)pGauge;
#endif
}

#ifdef __WXGTK3__
namespace {

void UnfocusButtons(GtkWidget* pWidget, gpointer) {
    if (GTK_IS_BUTTON(pWidget))
        gtk_widget_set_can_focus(pWidget, FALSE);
    else if (GTK_IS_CONTAINER(pWidget))
        gtk_container_forall(GTK_CONTAINER(pWidget), UnfocusButtons, nullptr);
}

gboolean TakeTabFocus(GtkWidget* pWidget, GtkDirectionType direction, gpointer) {
    const bool bTab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    if (!bTab || gtk_widget_is_focus(pWidget))
        return FALSE; // arrows keep moving in the group, Tab leaves the button
    gtk_widget_grab_focus(pWidget);
    return TRUE;
}

gboolean ForwardKey(GtkWidget*, GdkEvent* pEvent, gpointer pField) {
    return gtk_widget_event(GTK_WIDGET(pField), pEvent);
}

} // namespace
#endif

void KeepComboOneTabStop(wxComboBox* pCombo) {
#ifdef __WXGTK3__
    if (pCombo)
        gtk_container_forall(GTK_CONTAINER(pCombo->GetHandle()), UnfocusButtons, nullptr);
#else
    (void)pCombo;
#endif
}

void MakeRadioTabStop(wxRadioButton* pRadio) {
#ifdef __WXGTK3__
    if (pRadio)
        g_signal_connect(pRadio->GetHandle(), "focus", G_CALLBACK(TakeTabFocus), nullptr);
#else
    (void)pRadio;
#endif
}

void SendPopupKeysToField(wxWindow* pPopup, wxWindow* pField) {
#ifdef __WXGTK3__
    if (!pPopup || !pField)
        return;
    for (const char* pszSignal : {"key-press-event", "key-release-event"})
        g_signal_connect(pPopup->GetHandle(), pszSignal, G_CALLBACK(ForwardKey), pField->GetHandle());
#else
    (void)pPopup;
    (void)pField;
#endif
}
