#include "web_view/linux/page_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/linux/gtk_keys.h"

namespace veltrin::webview {

namespace {
// The web's names of Ctrl with the mouse wheel, as a zoom key would send them.
constexpr const char* kZoomIn = "ZoomIn";
constexpr const char* kZoomOut = "ZoomOut";
}  // namespace

PageControls::PageControls(WebKitWebView* view, std::shared_ptr<EventSink> keys)
    : view_(GObjectPtr<WebKitWebView>::retain(view)), keys_(std::move(keys)) {
    gtk_widget_add_events(GTK_WIDGET(view), GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    // Connected before WebKit's own handlers run (theirs are the class's), so a shortcut never
    // reaches the page.
    g_signal_connect(view, "key-press-event", G_CALLBACK(&PageControls::onKeyPress), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(&PageControls::onButtonPress), this);
    g_signal_connect(view, "scroll-event", G_CALLBACK(&PageControls::onScroll), this);
}

PageControls::~PageControls() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

bool PageControls::offer(const std::string& key, bool control, bool alt, bool shift) {
    return offerShortcut(chords_, *keys_, key, control, alt, shift);
}

gboolean PageControls::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto key = keyEventFrom(*event);
    if (!key) return FALSE;
    return static_cast<PageControls*>(data)->offer(key->name, key->control, key->alt, key->shift) ? TRUE : FALSE;
}

gboolean PageControls::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto key = keyEventFromButton(*event);
    if (!key) return FALSE;
    return static_cast<PageControls*>(data)->offer(key->name, key->control, key->alt, key->shift) ? TRUE : FALSE;
}

gboolean PageControls::onScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* self = static_cast<PageControls*>(data);
    if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
    const bool alt = (event->state & GDK_MOD1_MASK) != 0, shift = (event->state & GDK_SHIFT_MASK) != 0;
    int steps = 0;
    switch (event->direction) {
        case GDK_SCROLL_UP:
            steps = 1;
            break;
        case GDK_SCROLL_DOWN:
            steps = -1;
            break;
        case GDK_SCROLL_SMOOTH:
            // A touchpad sends many small deltas: a step is taken once they add up to a notch.
            self->wheelZoom_ -= event->delta_y;
            {
                const double whole = std::trunc(self->wheelZoom_);
                self->wheelZoom_ -= whole;
                // A runaway delta is still a bounded number of steps.
                steps = static_cast<int>(std::clamp(whole, -100.0, 100.0));
            }
            break;
        default:
            return FALSE;
    }
    // With Ctrl held, the wheel belongs to the zoom even between steps: it must not scroll.
    bool handled = false;
    for (const auto& chord : self->chords_)
        if ((chord.key == kZoomIn || chord.key == kZoomOut) && !chord.control && chord.alt == alt) handled = true;
    if (!handled) return FALSE;
    for (; steps >= 1; --steps) self->offer(kZoomIn, false, alt, shift);
    for (; steps <= -1; ++steps) self->offer(kZoomOut, false, alt, shift);
    return TRUE;
}

void PageControls::setZoomFactor(double factor) {
    if (factor > 0 && std::isfinite(factor)) webkit_web_view_set_zoom_level(view_.get(), factor);
}

void PageControls::print() {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &PageControls::onPrintIdle, g_object_ref(view_.get()), g_object_unref);
}

gboolean PageControls::onPrintIdle(gpointer data) {
    auto* view = WEBKIT_WEB_VIEW(data);
    // A view already taken out of its window has nothing left to print.
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!top || !gtk_widget_is_toplevel(top)) return G_SOURCE_REMOVE;
    auto operation = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(view));
    // The same dialog a page's window.print() opens; it runs until the user closes it.
    webkit_print_operation_run_dialog(operation.get(), GTK_WINDOW(top));
    return G_SOURCE_REMOVE;
}

}  // namespace veltrin::webview
