/*
 * Registers the WebView2 plug-in with a loader starter and a callback that gives the user data
 * folder.
 */
#include "web_view/windows/web_view_plugin.h"

#include "web_view/windows/web_view2_plugin.h"

VELTRIN_PLUGIN_REGISTER(WebViewPluginRegister) {
    using namespace veltrin::webview;
    registerWebView2Plugin(
        *registrar, std::make_shared<WebView2Plugin>(*registrar, makeLoaderStarter(), [] { return userDataFolder(); }));
}
