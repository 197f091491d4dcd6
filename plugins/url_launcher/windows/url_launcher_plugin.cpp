#include "url_launcher/windows/url_launcher_plugin.h"

#include <windows.h>
// After windows.h, which it builds on:
#include <shellapi.h>

#include <string>

#include "engine/windows/text.h"
#include "url_launcher/url_launcher_client.h"

VELTRIN_PLUGIN_REGISTER(UrlLauncherPluginRegister) {
    registrar->registry().setMethodHandler(
        veltrin::plugins::kUrlLauncherChannel,
        [](const std::string& method, const veltrin::Json& args, veltrin::MethodReply reply) {
            if (method != "launch") return reply.notImplemented(method);
            const std::string url = args.is_object() ? args.value("url", std::string()) : std::string();
            if (url.empty()) return reply.error("invalid-argument", "No address to open");
            // ShellExecuteW reports success as a value above 32.
            auto result = reinterpret_cast<INT_PTR>(
                ShellExecuteW(nullptr, L"open", veltrin::win32::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
            reply.success(result > 32);
        });
}
