#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/channels.h"
#include "web_view/web_view_backend.h"
#include "web_view/web_view_table.h"

namespace veltrin::webview {

// The web view channel (plugins/CHANNELS.md) on every edition: it hands out view ids, reads and
// checks each call's arguments once, answers a malformed call with "invalid-argument" and a
// call for a view that is not there or not initialised with "unknown-view" or
// "not-initialized", and drives the view's backend with what it read. An edition only supplies
// its backends.
class WebViewChannel {
public:
    using MakeBackend = std::function<std::unique_ptr<WebViewBackend>(int viewId)>;

    explicit WebViewChannel(MakeBackend make) : make_(std::move(make)) {}

    void handle(const std::string& method, const Json& arguments, MethodReply reply);
    // Every view goes.
    void shutDown() { views_.clear(); }
    // The view with this id, or null.
    WebViewBackend* find(int viewId) const { return views_.find(viewId); }

private:
    void handleView(WebViewBackend& view, const std::string& method, const Json& arguments, MethodReply reply);

    MakeBackend make_;
    WebViewTable<WebViewBackend> views_;
    int scriptIds_ = 1;
};

}  // namespace veltrin::webview
