#pragma once

#include <memory>
#include <optional>

#include "engine/task.h"
#include "settings_store.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// The web view's start: made, white, pop-ups denied, the download bridge in place, the user's
// settings applied, then the home page asked for. Completes once that request is made; fails as
// the first step that fails. Each step is asked for as soon as the one it needs is done: the web
// view takes them in order, so the request goes out within a turn or two of the loop.
Task<void> startWebView(std::shared_ptr<plugins::WebViewController> controller,
                        std::shared_ptr<SettingsStore> settings);

// The page begun as the application starts, before the window is prepared and first drawn: the
// web engine's processes take most of a start, and they start now instead of once the screen
// is built. The screen takes it over; until it listens, the web view holds what it tells.
class PageStart {
public:
    // None when the administrator's policy is unusable: nothing loads, and the screen says why.
    static std::shared_ptr<PageStart> begin();

    struct Begun {
        std::shared_ptr<plugins::WebViewController> controller;
        std::shared_ptr<SettingsStore> settings;
        Task<void> started;  // startWebView's
    };
    // What was begun, once; none after that.
    std::optional<Begun> take() { return std::exchange(begun_, std::nullopt); }

private:
    std::optional<Begun> begun_;
};

}  // namespace veltrin::app::internal
