#include "web_view/linux/web_view_plugin.h"

#include <memory>
#include <string>

#include "plugin_channel.h"
#include "web_view/linux/web_context.h"
#include "web_view/linux/web_view_downloads.h"
#include "web_view/linux/web_view_instance.h"
#include "web_view/web_view_channel.h"

namespace {

using veltrin::Json;
using veltrin::MethodReply;
using veltrin::webview::WebViewInstance;

// The web view channel with WebKitGTK views. Downloads are WebKit's, one broker for every view,
// which finds the view a download is for through the WebKit view it came from.
class WebViewPlugin {
public:
    explicit WebViewPlugin(veltrin::PluginRegistrar& registrar)
        : downloads_(
              registrar.registry(),
              [](WebKitWebView* view) {
                  WebViewInstance* instance = WebViewInstance::of(view);
                  return instance ? instance->id() : -1;
              },
              [](WebKitWebView* view, const std::string& uri) {
                  WebViewInstance* instance = WebViewInstance::of(view);
                  return instance && instance->takeFrameResponse(uri);
              }),
          channel_(
              [this, &registrar](int id) { return std::make_unique<WebViewInstance>(id, registrar, downloads_); }) {
        veltrin::webview::setPageBytesHandler(&WebViewInstance::onPageBytes);
    }
    ~WebViewPlugin() { veltrin::webview::setPageBytesHandler(nullptr); }

    void handle(const std::string& method, const Json& arguments, MethodReply reply) {
        channel_.handle(method, arguments, std::move(reply));
    }
    void shutDown() { channel_.shutDown(); }

private:
    // Declared first: the views go before the downloads they refer to.
    veltrin::webview::DownloadBroker downloads_;
    veltrin::webview::WebViewChannel channel_;
};

}  // namespace

VELTRIN_PLUGIN_REGISTER(WebViewPluginRegister) {
    veltrin::plugins::registerChannelPlugin(*registrar, veltrin::plugins::kWebViewChannel,
                                            std::make_shared<WebViewPlugin>(*registrar));
}
