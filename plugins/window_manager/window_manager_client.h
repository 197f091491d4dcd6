#pragma once

#include <optional>
#include <string>

#include "engine/channels.h"
#include "engine/engine.h"
#include "plugin_names.h"

namespace veltrin::plugins {

// The application's side of the window-manager plug-in. Lengths are logical pixels; each call
// that carries lengths also tells the native side the view's device pixel ratio.
class WindowManager {
public:
    static constexpr const char* kChannel = kWindowManagerChannel;
    explicit WindowManager(PluginRegistry& registry) : channel_(registry, kChannel) {}
    WindowManager() : WindowManager(Engine::current().registry()) {}

    Task<void> ensureInitialized() { return done(channel_.invoke(window_manager_methods::kEnsureInitialized)); }
    Task<void> waitUntilReadyToShow() { return done(channel_.invoke(window_manager_methods::kWaitUntilReadyToShow)); }
    Task<bool> isFullScreen() { return answer(channel_.invoke(window_manager_methods::kIsFullScreen)); }
    Task<void> setFullScreen(bool on) {
        return send(window_manager_methods::kSetFullScreen, Json{{"isFullScreen", on}});
    }
    Task<bool> isMaximized() { return answer(channel_.invoke(window_manager_methods::kIsMaximized)); }
    Task<void> unmaximize() { return done(channel_.invoke(window_manager_methods::kUnmaximize)); }
    Task<bool> isMinimized() { return answer(channel_.invoke(window_manager_methods::kIsMinimized)); }
    Task<void> restore() { return done(channel_.invoke(window_manager_methods::kRestore)); }
    // Either a size or a position, never both; not animated.
    Task<void> setSize(Size size) {
        return send(
            window_manager_methods::kSetBounds,
            Json{{"devicePixelRatio", ratio()}, {"width", size.width}, {"height", size.height}, {"animate", false}});
    }
    Task<void> setPosition(Offset position) {
        return send(window_manager_methods::kSetBounds,
                    Json{{"devicePixelRatio", ratio()}, {"x", position.x}, {"y", position.y}, {"animate", false}});
    }
    Task<Rect> getBounds() {
        return boundsFrom(channel_.invoke(window_manager_methods::kGetBounds, Json{{"devicePixelRatio", ratio()}}));
    }
    Task<void> setMinimumSize(Size size) {
        return send(window_manager_methods::kSetMinimumSize,
                    Json{{"devicePixelRatio", ratio()}, {"width", size.width}, {"height", size.height}});
    }
    Task<void> setTitle(std::string title) { return send(window_manager_methods::kSetTitle, Json{{"title", title}}); }
    Task<void> show(bool activate = true) { return send(window_manager_methods::kShow, Json{{"activate", activate}}); }
    Task<void> focus() { return done(channel_.invoke(window_manager_methods::kFocus)); }
    // While on, the window's close button and Alt+F4 close nothing: each is announced on
    // closeRequests() for the application to decide, and close() then closes for good.
    Task<void> setPreventClose(bool prevent) {
        return send(window_manager_methods::kSetPreventClose, Json{{"preventClose", prevent}});
    }
    Task<void> close() { return done(channel_.invoke(window_manager_methods::kClose)); }
    static Stream<Json> closeRequests(PluginRegistry& registry) { return registry.events(kWindowCloseRequests); }

private:
    // The requests are made outside the coroutines below, which only await them: GCC 12
    // mishandles temporaries (strings, JSON) that live inside a co_await expression.
    Task<void> send(const char* method, Json arguments) { return done(channel_.invoke(method, std::move(arguments))); }
    static Task<void> done(Task<Json> reply) { co_await reply; }
    static Task<bool> answer(Task<Json> reply) {
        Json value = co_await reply;
        co_return value.get<bool>();
    }
    static Task<Rect> boundsFrom(Task<Json> reply) {
        Json b = co_await reply;
        co_return Rect{b.at("x").get<double>(), b.at("y").get<double>(), b.at("width").get<double>(),
                       b.at("height").get<double>()};
    }
    static double ratio() { return Engine::hasCurrent() ? Engine::current().view().devicePixelRatio() : 1.0; }
    MethodChannel channel_;
};

}  // namespace veltrin::plugins
