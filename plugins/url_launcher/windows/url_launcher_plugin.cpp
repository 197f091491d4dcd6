#include "url_launcher/windows/url_launcher_plugin.h"

#include <windows.h>
// After windows.h, which it builds on:
#include <shellapi.h>

#include <string>

namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

}  // namespace

VELTRIN_PLUGIN_REGISTER(UrlLauncherPluginRegister) {
    registrar->registry().setMethodHandler(
        "veltrin/url_launcher", [](const std::string& method, const veltrin::Json& args, veltrin::MethodReply reply) {
            if (method != "launch") return reply.notImplemented(method);
            const std::string url = args.is_object() ? args.value("url", std::string()) : std::string();
            if (url.empty()) return reply.error("invalid-argument", "No address to open");
            // No system dialog when nothing is set up for the address (or it fails to start): the
            // application says so in its own notice instead of a modal box over the page.
            const std::wstring target = widen(url);
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = SEE_MASK_FLAG_NO_UI;
            info.lpVerb = L"open";
            info.lpFile = target.c_str();
            info.nShow = SW_SHOWNORMAL;
            reply.success(ShellExecuteExW(&info) == TRUE);
        });
}
