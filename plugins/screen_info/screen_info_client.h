/*
 * Sends the display and cursor queries over the channel and turns the JSON replies into typed
 * values. Each query starts the call at once and hands the pending reply to a private coroutine,
 * which awaits it and reads the fields. The view's pixel ratio travels with each call, because the
 * native side does the conversion to logical pixels.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/engine.h"
#include "plugin_names.h"

namespace veltrin::plugins {

struct Display {
    std::string id, name;
    double scaleFactor = 1;
    Size size;
    std::optional<Offset> visiblePosition;  // top-left of the work area
    std::optional<Size> visibleSize;        // size of the work area

    // Only the size is required, and a reply without it fails. Missing id, name and scale fall
    // back to defaults, and a missing or null work area leaves its optional empty.
    static Display fromJson(const Json& j) {
        Display d;
        d.id = j.value("id", std::string());
        d.name = j.value("name", std::string());
        d.scaleFactor = j.value("scaleFactor", 1.0);
        d.size = {j.at("size").at("width").get<double>(), j.at("size").at("height").get<double>()};
        if (j.contains("visiblePosition") && !j["visiblePosition"].is_null())
            d.visiblePosition =
                Offset{j["visiblePosition"].at("x").get<double>(), j["visiblePosition"].at("y").get<double>()};
        if (j.contains("visibleSize") && !j["visibleSize"].is_null())
            d.visibleSize =
                Size{j["visibleSize"].at("width").get<double>(), j["visibleSize"].at("height").get<double>()};
        return d;
    }
};

// The application's side of the screen-information plug-in (logical pixels).
class ScreenInfo {
public:
    static constexpr const char* kChannel = kScreenInfoChannel;
    explicit ScreenInfo(PluginRegistry& registry) : channel_(registry, kChannel) {}
    // Needs a current engine, unlike the constructor taking a registry.
    ScreenInfo() : ScreenInfo(Engine::current().registry()) {}

    Task<Display> getPrimaryDisplay() {
        return primaryFrom(channel_.invoke(screen_info_methods::kGetPrimaryDisplay, args()));
    }
    Task<std::vector<Display>> getAllDisplays() {
        return displaysFrom(channel_.invoke(screen_info_methods::kGetAllDisplays, args()));
    }
    Task<Offset> getCursorScreenPoint() {
        return pointFrom(channel_.invoke(screen_info_methods::kGetCursorScreenPoint, args()));
    }

private:
    static Task<Display> primaryFrom(Task<Json> reply) {
        Json display = co_await reply;
        co_return Display::fromJson(display);
    }
    static Task<std::vector<Display>> displaysFrom(Task<Json> reply) {
        Json r = co_await reply;
        std::vector<Display> out;
        // Keeps the reply's order. One display that cannot be parsed fails the whole list.
        for (auto& d : r.at("displays")) out.push_back(Display::fromJson(d));
        co_return out;
    }
    static Task<Offset> pointFrom(Task<Json> reply) {
        Json p = co_await reply;
        co_return Offset{p.at("x").get<double>(), p.at("y").get<double>()};
    }
    // A client built from a registry may run without a current engine, and then sends a ratio of
    // 1.
    static Json args() {
        return {{"devicePixelRatio", Engine::hasCurrent() ? Engine::current().view().devicePixelRatio() : 1.0}};
    }
    MethodChannel channel_;
};

}  // namespace veltrin::plugins
