// The host-facing engine calls on Windows.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/host_api.h"
#include "engine/windows/text.h"
#include "engine/windows/top_level_messages.h"
#include "win32_loop.h"
#include "win32_view.h"

namespace veltrin {

namespace {

// Owns, in order of construction: GDI+, the loop, the view's window, the engine. Destroyed in
// reverse, so the application is gone before its window and the window before GDI+.
class Win32ViewController : public EngineViewController {
public:
    // Each failed step returns early and leaves the later members null, so the host learns of a
    // failure from view() or engine() being null, not from an exception.
    Win32ViewController(int width, int height, const EngineProject& project) {
        if (!gdiplus_.ok()) return;
        loop_ = std::make_unique<Win32Loop>();
        if (!loop_->valid()) return;
        current_.emplace(*loop_);
        const auto base = win32::executableDirectory();
        std::filesystem::path assets(project.assetsPath);
        // A relative assets path counts from the executable's folder, whatever the working
        // directory: "data" for C:\App\app.exe becomes C:\App\data.
        if (!assets.is_absolute()) assets = base / assets;
        view_ = std::make_unique<Win32View>(*loop_, (assets / L"fonts").wstring());
        if (!view_->create(width, height)) {
            view_.reset();
            return;
        }
        engine_ = std::make_unique<Engine>(*loop_, *view_, *view_, project, base);
        // Attaching also measures the client area, so the engine's view has its size and pixel
        // ratio before start() runs.
        view_->attach(engine_->view());
        engine_->setFontReloadHook([this] { view_->reloadFonts(); });
        if (const Status started = engine_->start(); !started) {
            std::fprintf(stderr, "%s\n", started.failure().message.c_str());
            engine_.reset();
        }
    }

    // shutdown() runs while the window and the loop still exist. The loop has to outlive the view,
    // whose destructor cancels its pending frame timer there.
    ~Win32ViewController() override {
        if (engine_) engine_->shutdown();
        engine_.reset();
        view_.reset();
        current_.reset();
        loop_.reset();
    }

    Engine* engine() override { return engine_.get(); }
    void* view() override { return view_ ? view_->window() : nullptr; }

    std::optional<std::intptr_t> handleTopLevelMessage(void* hwnd, unsigned message, std::uintptr_t wParam,
                                                       std::intptr_t lParam) override {
        if (!view_) return std::nullopt;
        return view_->handleTopLevelMessage(static_cast<HWND>(hwnd), message, static_cast<WPARAM>(wParam),
                                            static_cast<LPARAM>(lParam));
    }

    // Draws in this call instead of at the next frame time: a pending frame timer is cancelled and
    // the window is painted before the return.
    void forceRedraw() override {
        if (view_) view_->drawNow();
    }

private:
    GdiplusSession gdiplus_;
    std::unique_ptr<Win32Loop> loop_;
    std::optional<CurrentLoop> current_;
    std::unique_ptr<Win32View> view_;
    std::unique_ptr<Engine> engine_;
};

// Null for a null window or one of another window class, which fromWindow tells by the class name.
Win32View* viewOf(PluginRegistrar& registrar) { return Win32View::fromWindow(static_cast<HWND>(registrar.view())); }

}  // namespace

// Never null itself, even when construction stopped early; callers have to check engine() and
// view().
std::unique_ptr<EngineViewController> createViewController(int width, int height, const EngineProject& project) {
    return std::make_unique<Win32ViewController>(width, height, project);
}

// Delegates are asked in the order they were added, and the first that answers ends the search.
// Returns 0, dropping the delegate, when the registrar has no engine view.
int engineAddTopLevelMessageDelegate(PluginRegistrar& registrar, TopLevelMessageDelegate delegate) {
    auto* view = viewOf(registrar);
    return view ? view->addDelegate(std::move(delegate)) : 0;
}

void engineRemoveTopLevelMessageDelegate(PluginRegistrar& registrar, int id) {
    if (auto* view = viewOf(registrar)) view->removeDelegate(id);
}

}  // namespace veltrin
