/*
 * Loads an application's shared library, starts it from the event loop and winds it down in a
 * fixed order. The engine owns the view, the plug-in registry and one Registrar per plug-in name,
 * through which native plug-ins reach the engine. start() only queues the entry point; the
 * application's code then finds its engine through Engine::current(), as runApp does. shutdown()
 * may run more than once, and the destructor calls it too.
 */
#include "engine/engine.h"

#include <stdexcept>

#include "library_loader.h"

namespace veltrin {

namespace {
// The engine constructed last. Destroying an older one leaves it alone; destroying this one sets
// null and does not bring the older one back.
Engine* currentEngine = nullptr;
using RegistrantFn = void (*)();
using EntrypointFn = void (*)();
}  // namespace

// What a plug-in sees of the engine. It keeps a reference to the engine and asks it anew on each
// call, so window, view and pixel ratio are those of the moment; it must not be used after the
// engine is gone.
class Engine::Registrar : public PluginRegistrar {
public:
    Registrar(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}
    const std::string& pluginName() const override { return name_; }
    PluginRegistry& registry() override { return engine_.registry(); }
    PlatformViewRegistry& platformViews() override { return engine_.nativeSide_; }
    void* topLevelWindow() override { return engine_.nativeSide_.topLevelWindow(); }
    void* view() override { return engine_.nativeSide_.nativeView(); }
    double devicePixelRatio() override { return engine_.view().devicePixelRatio(); }
    void onShutdown(std::function<void()> callback) override { engine_.shutdownHooks_.push_back(std::move(callback)); }

private:
    Engine& engine_;
    std::string name_;
};

Engine::Engine(EventLoop& loop, ViewBackend& backend, NativeViewSide& nativeSide, EngineProject project,
               std::filesystem::path baseDirectory)
    : loop_(loop),
      backend_(backend),
      nativeSide_(nativeSide),
      project_(std::move(project)),
      baseDirectory_(std::move(baseDirectory)),
      registry_(std::make_unique<PluginRegistry>(loop)),
      view_(std::make_unique<View>(backend)) {
    currentEngine = this;
    view_->setAssetResolver([this](const std::string& relative) { return assetPath(relative); });
}

Engine::~Engine() {
    shutdown();
    if (currentEngine == this) currentEngine = nullptr;
}

Engine& Engine::current() {
    if (!currentEngine) throw std::logic_error("No engine is running");
    return *currentEngine;
}
bool Engine::hasCurrent() { return currentEngine != nullptr; }

std::filesystem::path Engine::assetsDirectory() const {
    std::filesystem::path p(project_.assetsPath);
    return p.is_absolute() ? p : baseDirectory_ / p;
}

std::string Engine::assetPath(const std::string& relative) const { return (assetsDirectory() / relative).string(); }

// Success means that the library is loaded and the entry point queued, not that the application
// has run. The plug-in registrant is optional, while a missing entry point is a failure.
Status Engine::start() {
    std::filesystem::path libPath(project_.applicationLibraryPath);
    if (!libPath.is_absolute()) libPath = baseDirectory_ / libPath;
    auto loaded = loadLibrary(libPath);
    if (!loaded.handle) {
        return Failure{"start-failed", "Cannot load the application library " + libPath.string() + ": " + loaded.error};
    }
    library_ = loaded.handle;
    const std::string entryName = project_.entrypoint.empty() ? kDefaultEntrypoint : project_.entrypoint;
    auto registrant = reinterpret_cast<RegistrantFn>(librarySymbol(library_, kPluginRegistrantSymbol));
    auto entry = reinterpret_cast<EntrypointFn>(librarySymbol(library_, entryName.c_str()));
    if (!entry) {
        return Failure{"start-failed", "The application library has no entry point " + entryName};
    }
    running_ = true;
    // The host registers its native plug-ins right after creating the engine, on this same
    // thread; the application starts from the loop, so it finds them in place.
    loop_.post([this, registrant, entry] {
        // A shutdown between start() and this turn of the loop has cleared running_, and the
        // application is then not started at all.
        if (!running_) return;
        if (registrant) registrant();
        entry();
    });
    return {};
}

// A repeated call clears the view and abandons calls again, but finds no hooks left, so each hook
// runs once.
void Engine::shutdown() {
    if (!running_ && !view_) return;
    running_ = false;
    // The application's screens go first, so their states see they are no longer mounted
    // before any of their pending operations fail below.
    if (view_) view_->clear();
    // Moved out first, so a hook that registers another does not change the list being walked.
    // Hooks run in the order they were registered.
    auto hooks = std::move(shutdownHooks_);
    shutdownHooks_.clear();
    for (auto& hook : hooks) hook();
    if (registry_) registry_->abandonPendingCalls();
    // The application library stays loaded for the life of the process: coroutine frames of
    // its code may still wait on workers, and unloading under them would crash.
}

// Created on first use; later calls with the same name return the same object, which the engine
// owns.
PluginRegistrar* Engine::registrar(const std::string& pluginName) {
    auto& slot = registrars_[pluginName];
    if (!slot) slot = std::make_unique<Registrar>(*this, pluginName);
    return slot.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback) { view_->addPostFrameCallback(std::move(callback)); }

void Engine::reloadFonts() {
    if (fontReloadHook_) fontReloadHook_();
    // Text was measured with the old fonts, so sizes must be worked out again.
    view_->markNeedsLayout();
}

Engine& ensureInitialized() { return Engine::current(); }

void runApp(WidgetRef root) {
    auto& engine = Engine::current();
    engine.view().setRoot(std::move(root));
    engine.view().scheduleFrame();
}

// Keeps the logical size and changes only the scale.
void Engine::setDevicePixelRatio(double dpr) { view_->setSize(view_->size(), dpr); }

}  // namespace veltrin
