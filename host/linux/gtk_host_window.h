#pragma once

#include <gtk/gtk.h>

#include <string>

#include "engine/linux/glib_ptr.h"

struct Point {
    int x = 0, y = 0;
};
struct Size {
    int width = 0, height = 0;
};

// The host's top-level window: one GtkWindow, created hidden at a position and size in logical
// pixels, with one child (the content) filling it and holding the keyboard focus, a title bar
// that follows the user's light or dark preference, and, when asked, the end of the main loop
// once the window is destroyed. Derived classes hook in through OnCreate and OnDestroy.
class GtkHostWindow {
public:
    GtkHostWindow();
    virtual ~GtkHostWindow();
    GtkHostWindow(const GtkHostWindow&) = delete;
    GtkHostWindow& operator=(const GtkHostWindow&) = delete;

    // Destroys a window made before, then makes the new one (hidden). True when the window
    // exists and OnCreate succeeded.
    bool Create(const std::string& title, Point origin, Size size);
    // Shows the window in its normal state and activates it; true when it was visible before.
    bool Show();
    void Destroy();
    // Asks the window to close, as its close button does; nothing when there is no window.
    void Close();
    void EmbedContent(GtkWidget* content);
    // The application icon for windows made from now on (a PNG file).
    void SetIconPath(std::string path) { iconPath = std::move(path); }
    void SetQuitWhenDestroyed(bool value) { quitWhenDestroyed = value; }
    // The window's inner size in physical pixels.
    Size ClientArea() const;
    GtkWindow* windowHandle() const { return window; }

protected:
    virtual bool OnCreate() { return true; }
    // May run more than once for one window.
    virtual void OnDestroy() {}

private:
    static void OnWindowDestroyed(GtkWidget* widget, gpointer self);
    static void OnWindowRealized(GtkWidget* widget, gpointer self);
    static void OnThemeChanged(GSettings* settings, gchar* key, gpointer self);

    bool quitWhenDestroyed = false;
    std::string iconPath;
    GtkWindow* window = nullptr;         // owned by GTK's list of top-level windows
    GtkWidget* contentWindow = nullptr;  // owned by window
    veltrin::GObjectPtr<GSettings> themeSettings;
};
