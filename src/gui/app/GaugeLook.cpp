/*
 * Colours a gauge's background and bar, on GTK also through a style sheet, which is stored on the
 * widget so that a repeated call replaces it instead of adding another.
 */
#include "app/GaugeLook.h"

#include <wx/gauge.h>

#include <algorithm>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

void SetGaugeColours(wxGauge* gauge, const wxColour& background, const wxColour& bar) {
    gauge->SetBackgroundColour(background);
    gauge->SetForegroundColour(bar);
#ifdef __WXGTK__
    GtkWidget* widget = gauge->GetHandle();
    if (!widget)
        return;
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    static const char* kKey = "pulvane-gauge-css";
    if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(widget), kKey)))
        gtk_style_context_remove_provider(context, old);
    // The heights are worked out from the gauge's size at this moment: 20 pixels give 16, and 8 or
    // fewer give the minimum of 4. A later resize does not change them.
    const wxString css = wxString::Format(
        "progressbar, progressbar trough { min-height: %dpx; background-color: %s;"
        " background-image: none; border: none; box-shadow: none; }"
        " progressbar progress { min-height: %dpx; background-color: %s;"
        " background-image: none; border: none; box-shadow: none; }",
        std::max(4, gauge->GetSize().y - 4), background.GetAsString(wxC2S_CSS_SYNTAX),
        std::max(4, gauge->GetSize().y - 4), bar.GetAsString(wxC2S_CSS_SYNTAX));
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.utf8_str(), -1, nullptr);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_USER);
    // The widget takes over the reference from gtk_css_provider_new. Storing a new provider under
    // the key, or destroying the widget, releases the old one.
    g_object_set_data_full(G_OBJECT(widget), kKey, provider, g_object_unref);
#endif
}
