#include "native_plugins.h"

#include "engine/host_api.h"
#include "screen_info/windows/screen_info_plugin.h"
#include "url_launcher/windows/url_launcher_plugin.h"
#include "web_view/windows/web_view_plugin.h"
#include "window_manager/windows/window_manager_plugin.h"

void RegisterNativePlugins(veltrin::Engine& registry) {
    ScreenInfoPluginRegister(veltrin::enginePluginRegistrar(registry, "ScreenInfoPlugin"));
    UrlLauncherPluginRegister(veltrin::enginePluginRegistrar(registry, "UrlLauncherPlugin"));
    WebViewPluginRegister(veltrin::enginePluginRegistrar(registry, "WebViewPlugin"));
    WindowManagerPluginRegister(veltrin::enginePluginRegistrar(registry, "WindowManagerPlugin"));
}
