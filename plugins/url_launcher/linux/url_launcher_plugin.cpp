#include "url_launcher/linux/url_launcher_plugin.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "engine/channels.h"
#include "url_launcher/url_launcher_client.h"

namespace methods = veltrin::plugins::url_launcher_methods;

namespace {

using veltrin::Json;

void launched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<veltrin::MethodReply> reply(static_cast<veltrin::MethodReply*>(data));
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri_finish(result, &error);
    // No handler for the scheme, or a handler that failed to start: not launched.
    g_clear_error(&error);
    reply->success(ok == TRUE);
}

void handle(const std::string& method, const Json& arguments, veltrin::MethodReply reply) {
    if (method != methods::kLaunch) return reply.notImplemented(method);
    std::string url = arguments.is_object() ? arguments.value("url", std::string()) : std::string();
    // As on Windows: no address is a bad call; an address nothing can open is not launched.
    if (url.empty()) return reply.error("invalid-argument", "No address to open");
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return reply.success(false);
    // Asynchronous, so a slow desktop service never holds up the application's loop.
    auto* pending = new veltrin::MethodReply(std::move(reply));
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, &launched, pending);
}

}  // namespace

VELTRIN_PLUGIN_REGISTER(UrlLauncherPluginRegister) {
    registrar->registry().setMethodHandler(veltrin::plugins::kUrlLauncherChannel, &handle);
}
