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
            // ShellExecuteW reports success as a value above 32.
            auto result = reinterpret_cast<INT_PTR>(
                ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
            reply.success(result > 32);
        });
}
