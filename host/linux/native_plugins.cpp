/*
 * Asks the engine for one registrar per plug-in, by the same name constants the Windows host uses,
 * and passes each straight to that plug-in's register function, so the statement order is the
 * registration order.
 */
#include "native_plugins.h"

#include "engine/host_api.h"
#include "plugin_names.h"
#include "screen_info/linux/screen_info_plugin.h"
#include "url_launcher/linux/url_launcher_plugin.h"
#include "web_view/linux/web_view_plugin.h"
#include "window_manager/linux/window_manager_plugin.h"

void RegisterNativePlugins(veltrin::Engine& engine) {
    ScreenInfoPluginRegister(veltrin::enginePluginRegistrar(engine, veltrin::plugins::kScreenInfoRegistrarName));
    UrlLauncherPluginRegister(veltrin::enginePluginRegistrar(engine, veltrin::plugins::kUrlLauncherRegistrarName));
    WebViewPluginRegister(veltrin::enginePluginRegistrar(engine, veltrin::plugins::kWebViewRegistrarName));
    WindowManagerPluginRegister(veltrin::enginePluginRegistrar(engine, veltrin::plugins::kWindowManagerRegistrarName));
}
