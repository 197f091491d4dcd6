#include "url_launcher/windows/url_launcher_plugin.h"

#include <windows.h>
// After windows.h, which it builds on:
#include <shellapi.h>

#include <string>

#include "engine/windows/text.h"
#include "url_launcher/url_launcher_client.h"

namespace methods = veltrin::plugins::url_launcher_methods;

VELTRIN_PLUGIN_REGISTER(UrlLauncherPluginRegister) {
    registrar->registry().setMethodHandler(
        veltrin::plugins::kUrlLauncherChannel,
        [](const std::string& method, const veltrin::Json& args, veltrin::MethodReply reply) {
            if (method != methods::kLaunch) return reply.notImplemented(method);
            const std::string url = args.is_object() ? args.value("url", std::string()) : std::string();
            if (url.empty()) return reply.error("invalid-argument", "No address to open");
            // No system dialog when nothing is set up for the address (or it fails to start): the
            // application says so in its own notice instead of a modal box over the page.
            const std::wstring target = veltrin::win32::widen(url);
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = SEE_MASK_FLAG_NO_UI;
            info.lpVerb = L"open";
            info.lpFile = target.c_str();
            info.nShow = SW_SHOWNORMAL;
            reply.success(ShellExecuteExW(&info) == TRUE);
        });
}
