// The host-facing calls of the engine on Linux.
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "engine/engine.h"
#include "engine/host_api.h"
#include "linux/glib_loop.h"
#include "linux/gtk_view.h"

namespace veltrin {

namespace {

// Relative project paths are taken from the executable's directory, never the working one.
std::filesystem::path executableDirectory() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path resolve(const std::filesystem::path& base, const std::string& path) {
    std::filesystem::path p(path);
    return p.is_absolute() ? p : base / p;
}

class GtkViewController : public EngineViewController {
public:
    GtkViewController(int width, int height, const EngineProject& project) {
        auto base = executableDirectory();
        auto fonts = resolve(base, project.assetsPath) / "fonts";
        backend_ = std::make_unique<GtkViewBackend>(loop_, fonts.string());
        engine_ = std::make_unique<Engine>(loop_, *backend_, *backend_, project, base);
        engine_->setFontReloadHook([this] { backend_->pango().reload(); });
        int scale = std::max(1, gtk_widget_get_scale_factor(backend_->widget()));
        backend_->attach(engine_->view(),
                         Size{static_cast<double>(width) / scale, static_cast<double>(height) / scale});
        const Status started = engine_->start();
        started_ = started.ok();
        // The engine's own output: the host itself writes nothing.
        if (!started_) std::cerr << "veltrin engine: " << started.failure().message << std::endl;
        fontSettings_ = gtk_settings_get_default();
        if (fontSettings_)
            g_signal_connect(fontSettings_, "notify::gtk-fontconfig-timestamp",
                             G_CALLBACK(&GtkViewController::onFontsChanged), this);
    }

    ~GtkViewController() override {
        if (fontSettings_) g_signal_handlers_disconnect_by_data(fontSettings_, this);
        // The application and the plug-ins first; then what their teardown queued (a web view's
        // disposal, a coroutine's last step) still runs while everything it needs exists.
        engine_->shutdown();
        loop_.runPending();
        backend_->detach();
        engine_.reset();
        backend_.reset();
    }

    Engine* engine() override { return started_ ? engine_.get() : nullptr; }
    void* view() override { return backend_ ? backend_->widget() : nullptr; }
    std::optional<std::intptr_t> handleTopLevelMessage(void*, unsigned, std::uintptr_t, std::intptr_t) override {
        return std::nullopt;
    }
    void forceRedraw() override { backend_->drawNow(); }

private:
    static void onFontsChanged(GObject*, GParamSpec*, gpointer self) {
        auto* controller = static_cast<GtkViewController*>(self);
        if (controller->started_) engineReloadSystemFonts(*controller->engine_);
    }

    GlibLoop loop_;
    CurrentLoop current_{loop_};
    std::unique_ptr<GtkViewBackend> backend_;
    std::unique_ptr<Engine> engine_;
    GtkSettings* fontSettings_ = nullptr;  // the default settings live as long as the display
    bool started_ = false;
};

}  // namespace

std::unique_ptr<EngineViewController> createViewController(int width, int height, const EngineProject& project) {
    // Without a display there is no view to make.
    if (!gdk_display_get_default()) return nullptr;
    return std::make_unique<GtkViewController>(width, height, project);
}

unsigned engineMonitorDpi(void* monitor) {
    if (!monitor || !GDK_IS_MONITOR(monitor)) return 96;
    return 96u * static_cast<unsigned>(std::max(1, gdk_monitor_get_scale_factor(GDK_MONITOR(monitor))));
}

}  // namespace veltrin
