#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/plugin_registrar.h"
#include "engine/project.h"
#include "engine/result.h"
#include "engine/widgets/view.h"

namespace veltrin {

// What a backend supplies besides drawing: the native side of the view that plug-ins see.
class NativeViewSide : public PlatformViewRegistry {
public:
    virtual void* nativeView() = 0;
    virtual void* topLevelWindow() = 0;
};

// One running engine: the loop it posts to, its plug-in registry, its view and the loaded
// application library. Portable; backends create it and drive its view.
class Engine {
public:
    Engine(EventLoop& loop, ViewBackend& backend, NativeViewSide& nativeSide, EngineProject project,
           std::filesystem::path baseDirectory);
    ~Engine();  // shuts down if still running
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the application library and runs its registrant, then its entry point. A failure
    // (code "start-failed", with the reason) when the library or its entry point cannot be found.
    Status start();
    // Tears down in a fixed order: the application's widget tree (states disposed), plug-in
    // shutdown hooks, pending channel calls (their awaiters fail), queued work, the library.
    void shutdown();
    bool running() const { return running_; }

    EventLoop& loop() { return loop_; }
    PluginRegistry& registry() { return *registry_; }
    View& view() { return *view_; }
    const EngineProject& project() const { return project_; }
    std::filesystem::path assetsDirectory() const;
    // Absolute path of an application asset (the application's own assets live under
    // <assets>/app/).
    std::string assetPath(const std::string& relative) const;

    PluginRegistrar* registrar(const std::string& pluginName);
    void setNextFrameCallback(std::function<void()> callback);
    void reloadFonts();
    void setFontReloadHook(std::function<void()> hook) { fontReloadHook_ = std::move(hook); }
    void setDevicePixelRatio(double dpr);

    // The engine the application library runs in (there is one per process).
    static Engine& current();
    static bool hasCurrent();

private:
    class Registrar;
    EventLoop& loop_;
    ViewBackend& backend_;
    NativeViewSide& nativeSide_;
    EngineProject project_;
    std::filesystem::path baseDirectory_;
    std::unique_ptr<PluginRegistry> registry_;
    std::unique_ptr<View> view_;
    std::map<std::string, std::unique_ptr<Registrar>> registrars_;
    std::vector<std::function<void()>> shutdownHooks_;
    std::function<void()> fontReloadHook_;
    void* library_ = nullptr;
    bool running_ = false;
    double dpr_ = 1.0;
};

// The application's side of the engine. ensureInitialized connects the calling application to
// the running engine (and fails when there is none); runApp makes a widget the root of the view
// and schedules the first frame.
Engine& ensureInitialized();
void runApp(WidgetRef root);

}  // namespace veltrin
