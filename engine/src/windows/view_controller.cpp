// The host-facing engine calls on Windows.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "engine/host_api.h"
#include "engine/top_level_messages.h"
#include "win32_loop.h"
#include "win32_view.h"

namespace veltrin {

namespace {

std::filesystem::path executableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::filesystem::current_path();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

// Owns, in order of construction: GDI+, the loop, the view's window, the engine. Destroyed in
// reverse, so the application is gone before its window and the window before GDI+.
class Win32ViewController : public EngineViewController {
public:
    Win32ViewController(int width, int height, const EngineProject& project) {
        if (!gdiplus_.ok()) return;
        loop_ = std::make_unique<Win32Loop>();
        if (!loop_->valid()) return;
        current_.emplace(*loop_);
        const auto base = executableDirectory();
        std::filesystem::path assets(project.assetsPath);
        if (!assets.is_absolute()) assets = base / assets;
        view_ = std::make_unique<Win32View>(*loop_, (assets / L"fonts").wstring());
        if (!view_->create(width, height)) {
            view_.reset();
            return;
        }
        engine_ = std::make_unique<Engine>(*loop_, *view_, *view_, project, base);
        view_->attach(engine_->view());
        engine_->setFontReloadHook([this] { view_->reloadFonts(); });
        std::string error;
        if (!engine_->start(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            engine_.reset();
        }
    }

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

Win32View* viewOf(PluginRegistrar& registrar) { return Win32View::fromWindow(static_cast<HWND>(registrar.view())); }

}  // namespace

std::unique_ptr<EngineViewController> createViewController(int width, int height, const EngineProject& project) {
    return std::make_unique<Win32ViewController>(width, height, project);
}

void destroyViewController(std::unique_ptr<EngineViewController> controller) { controller.reset(); }

void engineReloadSystemFonts(Engine& engine) { engine.reloadFonts(); }

void engineSetNextFrameCallback(Engine& engine, std::function<void()> callback) {
    engine.setNextFrameCallback(std::move(callback));
}

PluginRegistrar* enginePluginRegistrar(Engine& engine, const char* pluginName) {
    return engine.registrar(pluginName ? pluginName : "");
}

void engineResyncOutputStreams() {
    // The C streams were reopened on a new console; the C++ stream objects forget any error
    // they met while there was none and go through the C streams again.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
}

int engineAddTopLevelMessageDelegate(PluginRegistrar& registrar, TopLevelMessageDelegate delegate) {
    auto* view = viewOf(registrar);
    return view ? view->addDelegate(std::move(delegate)) : 0;
}

void engineRemoveTopLevelMessageDelegate(PluginRegistrar& registrar, int id) {
    if (auto* view = viewOf(registrar)) view->removeDelegate(id);
}

}  // namespace veltrin
