/*
 * Answers display and cursor queries in the shared logical desktop space. A known method first
 * takes a fresh snapshot of the monitors, then picks a monitor index or the cursor point and lets
 * the snapshot's space do the conversion. Nothing is cached, so an index is valid only within the
 * request that read it.
 */
#include "screen_info/windows/screen_info_plugin.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <string>

#include "desktop_space/windows/system_desktop.h"
#include "engine/windows/text.h"
#include "screen_info/screen_info_client.h"

namespace methods = veltrin::plugins::screen_info_methods;

namespace {

using veltrin::Json;
using veltrin::plugins::SystemDesktop;

// The monitor rectangle is the display's size, the work area (without the taskbar) its visible
// position and size, all in the desktop space the window manager uses too.
Json displayJson(const SystemDesktop& desktop, std::size_t index) {
    // The snapshot keeps no device name or primary flag, so both are read here by handle. The size
    // field tells Windows that this is the extended structure, the one with room for the name.
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(desktop.handles[index], &info);
    const auto bounds = desktop.space.logicalBounds(index);
    const auto work = desktop.space.logicalWorkArea(index);
    const std::string name = veltrin::win32::narrow(info.szDevice);
    return {{"id", name},
            {"name", name},
            {"scaleFactor", desktop.space.scaleOf(index)},
            {"primary", (info.dwFlags & MONITORINFOF_PRIMARY) != 0},
            {"size", {{"width", bounds.width}, {"height", bounds.height}}},
            {"visiblePosition", {{"x", work.x}, {"y", work.y}}},
            {"visibleSize", {{"width", work.width}, {"height", work.height}}}};
}

// A positive number from the caller wins. A ratio that is missing, not a number, or zero or less
// gives way to the registrar's own.
double viewRatio(veltrin::PluginRegistrar& registrar, const Json& args) {
    if (args.is_object() && args.contains("devicePixelRatio") && args["devicePixelRatio"].is_number()) {
        const double r = args["devicePixelRatio"].get<double>();
        if (r > 0) return r;
    }
    return registrar.devicePixelRatio();
}

}  // namespace

VELTRIN_PLUGIN_REGISTER(ScreenInfoPluginRegister) {
    // The handler keeps the bare registrar pointer and uses it on later calls, so the registrar
    // has to outlive the handler.
    registrar->registry().setMethodHandler(
        veltrin::plugins::kScreenInfoChannel,
        [registrar](const std::string& method, const Json& args, veltrin::MethodReply reply) {
            if (method != methods::kGetPrimaryDisplay && method != methods::kGetAllDisplays &&
                method != methods::kGetCursorScreenPoint) {
                return reply.notImplemented(method);
            }
            // Optional because the desktop space has no default constructor, and the snapshot is
            // built inside the try block but used after it.
            std::optional<SystemDesktop> desktop;
            try {
                desktop.emplace(veltrin::plugins::readSystemDesktop(static_cast<HWND>(registrar->topLevelWindow()),
                                                                    viewRatio(*registrar, args)));
            } catch (const std::exception& e) {
                return reply.error("no-display", e.what());
            }
            if (method == methods::kGetPrimaryDisplay) {
                // The primary monitor is the one holding the desktop's origin.
                const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
                // Searching by handle yields the index that displayJson needs. A primary monitor
                // missing from the snapshot ends in the error below.
                for (std::size_t i = 0; i < desktop->handles.size(); ++i) {
                    if (desktop->handles[i] == primary) return reply.success(displayJson(*desktop, i));
                }
                return reply.error("no-display", "The primary display cannot be read");
            }
            if (method == methods::kGetAllDisplays) {
                Json list = Json::array();
                for (std::size_t i = 0; i < desktop->handles.size(); ++i) list.push_back(displayJson(*desktop, i));
                return reply.success({{"displays", list}});
            }
            POINT cursor{};
            if (!GetCursorPos(&cursor)) return reply.error("no-cursor", "The cursor position cannot be read");
            // The monitor under the cursor sets the scale: on one starting at x 1920 with scale
            // 1.5, physical x 2220 becomes 1920 + 300 / 1.5 = 2120.
            const auto point = desktop->space.toLogical({cursor.x, cursor.y});
            reply.success({{"x", point.x}, {"y", point.y}});
        });
}
