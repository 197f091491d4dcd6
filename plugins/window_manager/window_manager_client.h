#pragma once

#include <optional>
#include <string>

#include "engine/channels.h"
#include "engine/engine.h"

namespace veltrin::plugins {

// The application's side of the window-manager plug-in. Lengths are logical pixels; each call
// that carries lengths also tells the native side the view's device pixel ratio.
class WindowManager {
public:
    static constexpr const char* kChannel = "veltrin/window_manager";
    explicit WindowManager(PluginRegistry& registry) : channel_(registry, kChannel) {}
    WindowManager() : WindowManager(Engine::current().registry()) {}

    Task<void> ensureInitialized() { co_await channel_.invoke("ensureInitialized"); }
    Task<void> waitUntilReadyToShow() { co_await channel_.invoke("waitUntilReadyToShow"); }
    Task<bool> isFullScreen() { co_return (co_await channel_.invoke("isFullScreen")).get<bool>(); }
    Task<void> setFullScreen(bool on) { co_await channel_.invoke("setFullScreen", {{"isFullScreen", on}}); }
    Task<bool> isMaximized() { co_return (co_await channel_.invoke("isMaximized")).get<bool>(); }
    Task<void> unmaximize() { co_await channel_.invoke("unmaximize"); }
    Task<bool> isMinimized() { co_return (co_await channel_.invoke("isMinimized")).get<bool>(); }
    Task<void> restore() { co_await channel_.invoke("restore"); }
    // Either a size or a position, never both; not animated.
    Task<void> setSize(Size size) {
        co_await channel_.invoke("setBounds", {{"devicePixelRatio", ratio()}, {"width", size.width}, {"height", size.height}, {"animate", false}});
    }
    Task<void> setPosition(Offset position) {
        co_await channel_.invoke("setBounds", {{"devicePixelRatio", ratio()}, {"x", position.x}, {"y", position.y}, {"animate", false}});
    }
    Task<Rect> getBounds() {
        Json b = co_await channel_.invoke("getBounds", {{"devicePixelRatio", ratio()}});
        co_return Rect{b.at("x").get<double>(), b.at("y").get<double>(), b.at("width").get<double>(),
                       b.at("height").get<double>()};
    }
    Task<void> setMinimumSize(Size size) {
        co_await channel_.invoke("setMinimumSize", {{"devicePixelRatio", ratio()}, {"width", size.width}, {"height", size.height}});
    }
    Task<void> setTitle(std::string title) { co_await channel_.invoke("setTitle", {{"title", title}}); }
    Task<void> show(bool activate = true) { co_await channel_.invoke("show", {{"activate", activate}}); }
    Task<void> focus() { co_await channel_.invoke("focus"); }

private:
    static double ratio() { return Engine::hasCurrent() ? Engine::current().view().devicePixelRatio() : 1.0; }
    MethodChannel channel_;
};

}  // namespace veltrin::plugins
