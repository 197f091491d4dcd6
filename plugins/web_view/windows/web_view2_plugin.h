#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/channels.h"
#include "engine/plugin_registrar.h"
#include "web_view/web_view_channel.h"
#include "web_view/windows/web_view2_instance.h"
#include "web_view/windows/web_view2_loader.h"

namespace veltrin::webview {

// The channel veltrin/web_view on WebView2: one WebView2Instance per `create`.
class WebView2Plugin {
public:
    using DataFolder = std::function<std::wstring()>;
    WebView2Plugin(PluginRegistrar& registrar, std::unique_ptr<EnvironmentStarter> starter, DataFolder dataFolder);
    ~WebView2Plugin() = default;
    WebView2Plugin(const WebView2Plugin&) = delete;
    WebView2Plugin& operator=(const WebView2Plugin&) = delete;

    void handle(const std::string& method, const Json& arguments, MethodReply reply) {
        channel_.handle(method, arguments, std::move(reply));
    }
    void shutDown() { channel_.shutDown(); }
    // The instance behind a view id, or null.
    WebView2Instance* instance(int id) const { return static_cast<WebView2Instance*>(channel_.find(id)); }

private:
    std::unique_ptr<EnvironmentStarter> starter_;
    DataFolder dataFolder_;
    // Declared last: the views go before the starter and data folder they use.
    WebViewChannel channel_;
};

// Answers the channel with `plugin` until the engine shuts down.
void registerWebView2Plugin(PluginRegistrar& registrar, std::shared_ptr<WebView2Plugin> plugin);

}  // namespace veltrin::webview
