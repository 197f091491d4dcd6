#include "screen_info/windows/screen_info_plugin.h"

#include <windows.h>

#include <string>
#include <vector>

#include "engine/host_api.h"

namespace {

using veltrin::Json;

std::string narrow(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

double scaleOf(HMONITOR monitor) { return veltrin::engineMonitorDpi(monitor) / 96.0; }

// A monitor in logical pixels of its own DPI: the monitor rectangle is the display's size, the
// work area (without the taskbar) its visible position and size.
Json displayJson(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return nullptr;
    const double scale = scaleOf(monitor);
    const RECT& full = info.rcMonitor;
    const RECT& work = info.rcWork;
    const std::string name = narrow(info.szDevice);
    return {
        {"id", name},
        {"name", name},
        {"scaleFactor", scale},
        {"primary", (info.dwFlags & MONITORINFOF_PRIMARY) != 0},
        {"size", {{"width", (full.right - full.left) / scale}, {"height", (full.bottom - full.top) / scale}}},
        {"visiblePosition", {{"x", work.left / scale}, {"y", work.top / scale}}},
        {"visibleSize", {{"width", (work.right - work.left) / scale}, {"height", (work.bottom - work.top) / scale}}}};
}

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return TRUE;
}

std::vector<HMONITOR> allMonitors() {
    std::vector<HMONITOR> monitors;
    EnumDisplayMonitors(nullptr, nullptr, &collectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

}  // namespace

VELTRIN_PLUGIN_REGISTER(ScreenInfoPluginRegister) {
    registrar->registry().setMethodHandler(
        "veltrin/screen_info", [](const std::string& method, const Json&, veltrin::MethodReply reply) {
            if (method == "getPrimaryDisplay") {
                // The primary monitor is the one holding the desktop's origin.
                Json display = displayJson(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
                if (display.is_null()) return reply.error("no-display", "The primary display cannot be read");
                return reply.success(display);
            }
            if (method == "getAllDisplays") {
                Json list = Json::array();
                for (HMONITOR monitor : allMonitors()) {
                    Json display = displayJson(monitor);
                    if (!display.is_null()) list.push_back(std::move(display));
                }
                return reply.success({{"displays", list}});
            }
            if (method == "getCursorScreenPoint") {
                POINT cursor{};
                if (!GetCursorPos(&cursor)) return reply.error("no-cursor", "The cursor position cannot be read");
                const double scale = scaleOf(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST));
                return reply.success({{"x", cursor.x / scale}, {"y", cursor.y / scale}});
            }
            reply.notImplemented(method);
        });
}
