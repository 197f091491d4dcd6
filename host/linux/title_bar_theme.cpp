/*
 * Carries the desktop's light or dark choice to a GTK title bar. OpenThemePreference yields a
 * settings object or null, PrefersDark turns that into yes, no or unknown, and ApplyTitleBarTheme
 * acts only on a known answer.
 */
#include "title_bar_theme.h"

#include <memory>
#include <string>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kColorSchemeKey = "color-scheme";
}  // namespace

veltrin::GObjectPtr<GSettings> OpenThemePreference() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return {};
    veltrin::CHandle<GSettingsSchema, g_settings_schema_unref> schema(
        g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE));
    // Without the schema, or with one too old for the key, GSettings would abort.
    if (!schema || !g_settings_schema_has_key(schema.get(), kColorSchemeKey)) return {};
    return veltrin::GObjectPtr<GSettings>::adopt(g_settings_new(kInterfaceSchema));
}

std::optional<bool> PrefersDark(GSettings* preference) {
    if (!preference) return std::nullopt;
    std::unique_ptr<gchar, decltype(&g_free)> value(g_settings_get_string(preference, kColorSchemeKey), &g_free);
    // Any other value, an empty one included, counts as not dark.
    return std::string(value ? value.get() : "") == "prefer-dark";
}

void ApplyTitleBarTheme(GtkWindow* window, GSettings* preference) {
    auto dark = PrefersDark(preference);
    if (!dark || !window) return;
    // A widget has a GdkWindow only once it is realized; before that the call changes nothing.
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (!native) return;
#ifdef GDK_WINDOWING_X11
    // GTK built with X11 support can still run on Wayland, hence the run-time check.
    if (GDK_IS_X11_WINDOW(native))
        gdk_x11_window_set_theme_variant(native, const_cast<char*>(*dark ? "dark" : "light"));
#endif
}
