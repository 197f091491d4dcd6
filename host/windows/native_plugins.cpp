/*
 * Runs the register calls in sequence, each with the registrar the engine returns for that
 * plug-in's name. EngineHostWindow::OnCreate calls this before it embeds the view and requests the
 * first frame, so the plug-ins are registered by then.
 */
#include "native_plugins.h"

#include "engine/host_api.h"
#include "plugin_names.h"
#include "screen_info/windows/screen_info_plugin.h"
#include "url_launcher/windows/url_launcher_plugin.h"
#include "web_view/windows/web_view_plugin.h"
#include "window_manager/windows/window_manager_plugin.h"

void RegisterNativePlugins(veltrin::Engine& registry) {
    ScreenInfoPluginRegister(veltrin::enginePluginRegistrar(registry, veltrin::plugins::kScreenInfoRegistrarName));
    UrlLauncherPluginRegister(veltrin::enginePluginRegistrar(registry, veltrin::plugins::kUrlLauncherRegistrarName));
    WebViewPluginRegister(veltrin::enginePluginRegistrar(registry, veltrin::plugins::kWebViewRegistrarName));
    WindowManagerPluginRegister(
        veltrin::enginePluginRegistrar(registry, veltrin::plugins::kWindowManagerRegistrarName));
}
