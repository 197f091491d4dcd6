/*
 * Answers display and cursor queries from GDK's default display, keeping no state between calls,
 * so each reply describes the monitors as they are at that moment. Lengths and positions pass
 * through toLogical, which needs the scale of the monitor they belong to and the view ratio sent
 * with the request. A query that finds no display, monitor or pointer to work with gets an error
 * reply.
 */
#include "screen_info/linux/screen_info_plugin.h"

#include <gtk/gtk.h>

#include <string>

#include "engine/channels.h"
#include "screen_info/screen_info_client.h"

namespace methods = veltrin::plugins::screen_info_methods;

namespace {

using veltrin::Json;

// GDK measures in application pixels (physical pixels divided by the monitor's scale factor);
// the application in logical pixels of its view (physical divided by the view's ratio).
double toLogical(double gdkUnits, int scale, double devicePixelRatio) {
    // With 300 GDK units, scale 2 and ratio 1.5 this gives 600 physical and then 400 logical
    // pixels. A ratio of zero or less counts as 1, so the division is always defined.
    return gdkUnits * scale / (devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

// The id is the monitor's index in GDK's list, so it can change when monitors come or go. A
// monitor without a model name is numbered from 1: index 0 becomes "Display 1".
Json displayJson(GdkMonitor* monitor, int index, double ratio) {
    GdkRectangle geometry{}, workArea{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &workArea);
    int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    const char* model = gdk_monitor_get_model(monitor);
    auto at = [&](double v) { return toLogical(v, scale, ratio); };
    return Json{{"id", std::to_string(index)},
                {"name", model && *model ? std::string(model) : "Display " + std::to_string(index + 1)},
                {"scaleFactor", static_cast<double>(scale)},
                {"size", {{"width", at(geometry.width)}, {"height", at(geometry.height)}}},
                {"visiblePosition", {{"x", at(workArea.x)}, {"y", at(workArea.y)}}},
                {"visibleSize", {{"width", at(workArea.width)}, {"height", at(workArea.height)}}}};
}

int indexOf(GdkDisplay* display, GdkMonitor* monitor) {
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
        if (gdk_display_get_monitor(display, i) == monitor) return i;
    return 0;
}

void handle(const std::string& method, const Json& arguments, veltrin::MethodReply reply) {
    GdkDisplay* display = gdk_display_get_default();
    // Tested before the method name, so without a display even an unknown method gets this error.
    if (!display) return reply.error("no-display", "No display is open");
    double ratio = arguments.is_object() ? arguments.value("devicePixelRatio", 1.0) : 1.0;
    int count = gdk_display_get_n_monitors(display);
    if (method == methods::kGetPrimaryDisplay) {
        // Without a primary one (some X servers name none) the first monitor stands in.
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        if (!primary && count > 0) primary = gdk_display_get_monitor(display, 0);
        if (!primary) return reply.error("no-display", "The display has no monitors");
        return reply.success(displayJson(primary, indexOf(display, primary), ratio));
    }
    if (method == methods::kGetAllDisplays) {
        Json list = Json::array();
        // Without monitors the reply is an empty list, whereas the primary display query answers
        // with an error.
        for (int i = 0; i < count; ++i) list.push_back(displayJson(gdk_display_get_monitor(display, i), i, ratio));
        return reply.success(Json{{"displays", list}});
    }
    if (method == methods::kGetCursorScreenPoint) {
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return reply.error("no-pointer", "The display has no pointer");
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        // The pointer's position spans the whole desktop, so the scale has to come from the
        // monitor at that point.
        GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
        int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
        return reply.success(Json{{"x", toLogical(x, scale, ratio)}, {"y", toLogical(y, scale, ratio)}});
    }
    reply.notImplemented(method);
}

}  // namespace

VELTRIN_PLUGIN_REGISTER(ScreenInfoPluginRegister) {
    registrar->registry().setMethodHandler(veltrin::plugins::kScreenInfoChannel, &handle);
}
