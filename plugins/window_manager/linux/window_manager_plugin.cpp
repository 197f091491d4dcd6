/*
 * Answers the window manager channel with GTK calls on the top-level window that holds the
 * engine's view. Each call looks the window up anew in handle(), so one that needs it gets a
 * no-window error before the view is embedded and after shutDown(). Lengths arrive as logical
 * pixels and pass through WindowUnits in both directions. Most replies are sent at once; show()
 * and waitForWindow() hand theirs to a callback that sends it later. The user's close takes a
 * separate path, from the window's delete-event to the close requests channel.
 */
#include "window_manager/linux/window_manager_plugin.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/channels.h"
#include "engine/linux/glib_ptr.h"
#include "engine/linux/gtk_view.h"
#include "plugin_channel.h"
#include "window_manager/linux/window_geometry.h"
#include "window_manager/window_manager_client.h"

namespace methods = veltrin::plugins::window_manager_methods;

namespace {

using veltrin::Json;
using veltrin::MethodReply;

// Has to be owned by a shared_ptr, because waitForWindow() calls shared_from_this() to stay alive
// while its timer runs.
class WindowManagerPlugin : public std::enable_shared_from_this<WindowManagerPlugin> {
public:
    explicit WindowManagerPlugin(veltrin::PluginRegistrar& registrar)
        : registrar_(registrar),
          closeRequests_(registrar.registry().eventSink(veltrin::plugins::kWindowCloseRequests)) {}
    // The delete-event handler holds a bare pointer to this object, so it must be disconnected
    // before the object goes.
    ~WindowManagerPlugin() { stopWatchingClose(); }
    void shutDown() {
        // The object can outlive this call, held by a polling timer; shutDown_ then makes window()
        // answer null, and registrar_ is no longer asked for it.
        stopWatchingClose();
        shutDown_ = true;
    }

    void handle(const std::string& method, const Json& arguments, MethodReply reply) {
        // This method and the next are answered before the window lookup, since the application
        // may call them while there is no window yet.
        if (method == methods::kEnsureInitialized) return reply.success();
        if (method == methods::kWaitUntilReadyToShow) return waitForWindow(std::move(reply));
        GtkWindow* window = this->window();
        if (!window) return reply.error("no-window", "The engine's view is not in a window yet");
        if (method == methods::kIsFullScreen) return reply.success(hasState(window, GDK_WINDOW_STATE_FULLSCREEN));
        if (method == methods::kIsMaximized) return reply.success(hasState(window, GDK_WINDOW_STATE_MAXIMIZED));
        if (method == methods::kIsMinimized) return reply.success(hasState(window, GDK_WINDOW_STATE_ICONIFIED));
        if (method == methods::kSetFullScreen) {
            if (arguments.value("isFullScreen", false))
                gtk_window_fullscreen(window);
            else
                gtk_window_unfullscreen(window);
            return reply.success();
        }
        if (method == methods::kUnmaximize) return gtk_window_unmaximize(window), reply.success();
        if (method == methods::kRestore) return gtk_window_deiconify(window), reply.success();
        if (method == methods::kSetBounds) return setBounds(window, arguments, std::move(reply));
        if (method == methods::kGetBounds) return getBounds(window, arguments, std::move(reply));
        if (method == methods::kSetMinimumSize) {
            auto units = unitsFor(window, arguments);
            GdkGeometry hints{};
            hints.min_width = units.toGtk(arguments.value("width", 0.0));
            hints.min_height = units.toGtk(arguments.value("height", 0.0));
            // GDK_HINT_MIN_SIZE says that only the two minimum fields of the hints count. A length
            // the call leaves out is taken as 0.
            gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
            return reply.success();
        }
        if (method == methods::kSetTitle) {
            gtk_window_set_title(window, arguments.value("title", std::string()).c_str());
            return reply.success();
        }
        if (method == methods::kShow) return show(window, arguments.value("activate", true), std::move(reply));
        if (method == methods::kFocus) {
            gtk_window_present(window);
            // The keyboard stays where it is within the window (the view, or the page in it);
            // only a window whose focus is elsewhere gives it to the view. Moving it along the
            // view's chain would land on whatever child comes first, the page's web view too.
            if (auto* view = static_cast<GtkWidget*>(registrar_.view())) {
                GtkWidget* focused = gtk_window_get_focus(window);
                if (!focused || (focused != view && !gtk_widget_is_ancestor(focused, view)))
                    gtk_widget_child_focus(view, GTK_DIR_TAB_FORWARD);
            }
            return reply.success();
        }
        if (method == methods::kSetPreventClose) {
            preventClose_ = arguments.value("preventClose", false);
            // Switching the hold off leaves the handler connected; onDelete() reads preventClose_
            // at each close and lets it through.
            if (preventClose_) watchClose(window);
            return reply.success();
        }
        if (method == methods::kClose) {
            // Closes for good: the application has decided, nothing is held back any more.
            closing_ = true;
            // This raises the same delete-event as the close button, so with preventClose_ on,
            // onDelete() would hold it too if closing_ were not already set.
            gtk_window_close(window);
            return reply.success();
        }
        reply.notImplemented(method);
    }

private:
    // The window manager's close (its button, Alt+F4) is held while the application wants to
    // decide first, and announced on the close requests channel instead.
    void watchClose(GtkWindow* window) {
        // Asking again for the same window keeps the handler it has; for another window the old
        // handler is removed first.
        if (watched_.get() == window) return;
        stopWatchingClose();
        watched_ = veltrin::GObjectPtr<GtkWindow>::retain(window);
        g_signal_connect(window, "delete-event", G_CALLBACK(&WindowManagerPlugin::onDelete), this);
    }
    void stopWatchingClose() {
        // Matches handlers by their data pointer, so those that other code connected to the window
        // stay.
        if (watched_) g_signal_handlers_disconnect_by_data(watched_.get(), this);
        watched_.reset();
    }
    // TRUE ends the event here and the window stays open; FALSE lets GTK go on to its default,
    // which destroys the window.
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<WindowManagerPlugin*>(data);
        if (!self->preventClose_ || self->closing_ || self->shutDown_) return FALSE;
        self->closeRequests_->success(Json());
        return TRUE;
    }

    GtkWindow* window() { return shutDown_ ? nullptr : static_cast<GtkWindow*>(registrar_.topLevelWindow()); }

    static bool hasState(GtkWindow* window, GdkWindowState state) {
        // A window that is not realized has no GdkWindow yet, and each state then reads as false.
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
        return native && (gdk_window_get_state(native) & state) != 0;
    }

    // The ratio sent with the call wins over the registrar's. With ratio 1.5 and scale factor 1,
    // 400 logical pixels are 600 physical ones and so 600 GTK units; with both at 2, 400 stays
    // 400.
    WindowUnits unitsFor(GtkWindow* window, const Json& arguments) {
        WindowUnits units;
        units.devicePixelRatio = arguments.value("devicePixelRatio", registrar_.devicePixelRatio());
        units.scaleFactor = gtk_widget_get_scale_factor(GTK_WIDGET(window));
        return units;
    }

    // Size and position are independent, and each is applied only when both of its values are
    // present: a width without a height changes nothing.
    void setBounds(GtkWindow* window, const Json& arguments, MethodReply reply) {
        auto units = unitsFor(window, arguments);
        if (arguments.contains("width") && arguments.contains("height")) {
            int width = units.toGtk(arguments["width"].get<double>()),
                height = units.toGtk(arguments["height"].get<double>());
            gtk_window_resize(window, width, height);
            if (!gtk_widget_get_mapped(GTK_WIDGET(window))) {
                // Not shown yet: this is also the size it first appears with (and the engine lays
                // its first frame out for), and the one to report until then.
                gtk_window_set_default_size(window, width, height);
                requestedSize_ = {width, height};
            }
        }
        if (arguments.contains("x") && arguments.contains("y")) {
            int x = units.toGtk(arguments["x"].get<double>()), y = units.toGtk(arguments["y"].get<double>());
            gtk_window_move(window, x, y);
            requestedPosition_ = {x, y};
        }
        reply.success();
    }

    void getBounds(GtkWindow* window, const Json& arguments, MethodReply reply) {
        auto units = unitsFor(window, arguments);
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(window, &x, &y);
        // Until the window is mapped, the position asked for is reported in place of GTK's;
        // afterwards GTK's own answer counts, as the user may have moved the window.
        if (!gtk_widget_get_mapped(GTK_WIDGET(window)) && requestedPosition_) {
            x = requestedPosition_->x;
            y = requestedPosition_->y;
        }
        gtk_window_get_size(window, &width, &height);
        if (!gtk_widget_get_mapped(GTK_WIDGET(window)) && requestedSize_) {
            width = requestedSize_->x;
            height = requestedSize_->y;
        }
        reply.success(Json{{"x", units.toLogical(x)},
                           {"y", units.toLogical(y)},
                           {"width", units.toLogical(width)},
                           {"height", units.toLogical(height)}});
    }

    void show(GtkWindow* window, bool activate, MethodReply reply) {
        // Never before the engine's first frame, so the window never shows an empty view; the
        // host shows it then anyway.
        auto pending = std::make_shared<MethodReply>(std::move(reply));
        // The callback may run after this method has returned, so it holds the window and the
        // reply itself. The caller hears of success only once the window has been told to show.
        auto keep = std::make_shared<veltrin::GObjectPtr<GtkWindow>>(veltrin::GObjectPtr<GtkWindow>::retain(window));
        veltrin::gtkViewAfterFirstFrame(registrar_.view(), [pending, keep, activate] {
            GtkWindow* w = keep->get();
            if (activate)
                gtk_window_present(w);
            else
                gtk_widget_show(GTK_WIDGET(w));
            pending->success();
        });
    }

    void waitForWindow(MethodReply reply) {
        if (window()) return reply.success();
        // The host embeds the view right after creating the engine; poll briefly until then.
        using Pending = std::pair<std::shared_ptr<WindowManagerPlugin>, MethodReply>;
        // The timer owns this pair: the destroy function at the end deletes it whenever the source
        // is removed, so the callback must not.
        auto* pending = new Pending(shared_from_this(), std::move(reply));
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, 10,
            [](gpointer data) -> gboolean {
                auto* p = static_cast<Pending*>(data);
                // Tested before window(), which is null after shutDown() too and would otherwise
                // keep the timer polling without end.
                if (p->first->shutDown_) return G_SOURCE_REMOVE;
                if (!p->first->window()) return G_SOURCE_CONTINUE;
                p->second.success();
                return G_SOURCE_REMOVE;
            },
            pending, [](gpointer data) { delete static_cast<Pending*>(data); });
    }

    struct Position {  // or a size: a pair of GTK units
        int x, y;
    };
    veltrin::PluginRegistrar& registrar_;
    std::shared_ptr<veltrin::EventSink> closeRequests_;
    veltrin::GObjectPtr<GtkWindow> watched_;
    // In GTK units, empty until setBounds() fills them. The size is recorded only while the window
    // is unmapped, the position each time.
    std::optional<Position> requestedPosition_, requestedSize_;
    bool shutDown_ = false;
    bool preventClose_ = false;
    // Set by the close method and not cleared again here, so every later delete-event passes.
    bool closing_ = false;
};

}  // namespace

VELTRIN_PLUGIN_REGISTER(WindowManagerPluginRegister) {
    veltrin::plugins::registerChannelPlugin(*registrar, veltrin::plugins::kWindowManagerChannel,
                                            std::make_shared<WindowManagerPlugin>(*registrar));
}
