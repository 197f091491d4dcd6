#include "gtk_host_window.h"

#include "title_bar_theme.h"

GtkHostWindow::GtkHostWindow() = default;

GtkHostWindow::~GtkHostWindow() {
    // The base hooks run here: a derived class has released what it owns in its own destructor.
    Destroy();
}

bool GtkHostWindow::Create(const std::string& title, Point origin, Size size) {
    Destroy();
    // GTK positions and sizes windows in logical pixels and scales them for the monitor itself.
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!widget) return false;
    window = GTK_WINDOW(widget);
    gtk_window_set_title(window, title.c_str());
    gtk_window_move(window, origin.x, origin.y);
    gtk_window_set_default_size(window, size.width, size.height);
    if (!iconPath.empty()) {
        // A missing icon file leaves the default icon; nothing else depends on it.
        GError* error = nullptr;
        if (!gtk_window_set_icon_from_file(window, iconPath.c_str(), &error)) g_clear_error(&error);
    }
    g_signal_connect(widget, "destroy", G_CALLBACK(&GtkHostWindow::OnWindowDestroyed), this);
    g_signal_connect(widget, "realize", G_CALLBACK(&GtkHostWindow::OnWindowRealized), this);
    // GTK writes its own theme variant when it maps the window; ours goes on top of it.
    g_signal_connect_after(widget, "map", G_CALLBACK(&GtkHostWindow::OnWindowRealized), this);
    themeSettings = OpenThemePreference();
    if (themeSettings)
        g_signal_connect(themeSettings.get(), "changed::color-scheme", G_CALLBACK(&GtkHostWindow::OnThemeChanged),
                         this);
    // Realised now, still hidden, so the title bar is themed before the window first appears.
    gtk_widget_realize(widget);
    return OnCreate();
}

bool GtkHostWindow::Show() {
    if (!window) return false;
    bool wasVisible = gtk_widget_get_visible(GTK_WIDGET(window));
    gtk_window_unmaximize(window);
    gtk_window_deiconify(window);
    gtk_window_present(window);
    return wasVisible;
}

void GtkHostWindow::Destroy() {
    OnDestroy();
    if (window) {
        GtkWidget* widget = GTK_WIDGET(window);
        // The destroy signal below runs OnWindowDestroyed, which clears window and may quit.
        gtk_widget_destroy(widget);
        window = nullptr;
    }
    if (themeSettings) {
        g_signal_handlers_disconnect_by_data(themeSettings.get(), this);
        themeSettings.reset();
    }
}

void GtkHostWindow::Close() {
    if (window) gtk_window_close(window);
}

void GtkHostWindow::EmbedContent(GtkWidget* content) {
    if (!window || !content) return;
    contentWindow = content;
    gtk_container_add(GTK_CONTAINER(window), content);
    gtk_widget_show(content);
    // The first focusable widget inside the content takes the keyboard.
    gtk_widget_child_focus(content, GTK_DIR_TAB_FORWARD);
}

Size GtkHostWindow::ClientArea() const {
    if (!window) return {};
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    return {width * scale, height * scale};
}

void GtkHostWindow::OnWindowDestroyed(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (GTK_WIDGET(self->window) != widget) return;
    g_signal_handlers_disconnect_by_data(widget, self);
    self->window = nullptr;
    self->Destroy();
    if (self->quitWhenDestroyed && gtk_main_level() > 0) gtk_main_quit();
}

void GtkHostWindow::OnWindowRealized(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    ApplyTitleBarTheme(GTK_WINDOW(widget), self->themeSettings.get());
}

void GtkHostWindow::OnThemeChanged(GSettings*, gchar*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    ApplyTitleBarTheme(self->window, self->themeSettings.get());
}
