/*
 * Creates a WebView2Instance whenever the channel asks for one, handing it the starter and data
 * folder kept here.
 */
#include "web_view/windows/web_view2_plugin.h"

#include "plugin_channel.h"

namespace veltrin::webview {

// The factory captures this object and the registrar by reference, so the registrar must outlive
// the channel.
WebView2Plugin::WebView2Plugin(PluginRegistrar& registrar, std::unique_ptr<EnvironmentStarter> starter,
                               DataFolder dataFolder)
    : starter_(std::move(starter)), dataFolder_(std::move(dataFolder)), channel_([this, &registrar](int id) {
          return std::make_unique<WebView2Instance>(id, registrar, *starter_, dataFolder_);
      }) {}

void registerWebView2Plugin(PluginRegistrar& registrar, std::shared_ptr<WebView2Plugin> plugin) {
    plugins::registerChannelPlugin(registrar, plugins::kWebViewChannel, std::move(plugin));
}

}  // namespace veltrin::webview
