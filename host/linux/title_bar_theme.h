#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "engine/linux/glib_ptr.h"

// The desktop's record of the user's light or dark preference, when it keeps one: GNOME's
// interface settings. Null when the schema or its key is not installed.
veltrin::GObjectPtr<GSettings> OpenThemePreference();
// Whether the user prefers dark applications; nothing when the desktop does not say.
std::optional<bool> PrefersDark(GSettings* preference);
// Gives the window's title bar the light or dark look. Only window managers that read GTK's
// theme variant on X11 follow it; elsewhere the title bar keeps its look.
void ApplyTitleBarTheme(GtkWindow* window, GSettings* preference);
