/*
 * Takes a snapshot of the monitors Windows lists and builds the desktop space from it. Handles and
 * monitors are collected in one pass, so the same index serves both lists, and the window's
 * monitor is passed on as such an index.
 */
#include "desktop_space/windows/system_desktop.h"

#include <optional>
#include <stdexcept>

#include "engine/host_api.h"

namespace veltrin::plugins {

namespace {

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return TRUE;
}

PixelRect pixels(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

SystemDesktop readSystemDesktop(HWND window, double viewRatio) {
    std::vector<HMONITOR> listed;
    EnumDisplayMonitors(nullptr, nullptr, &collectMonitor, reinterpret_cast<LPARAM>(&listed));
    std::vector<HMONITOR> handles;
    std::vector<Monitor> monitors;
    for (HMONITOR handle : listed) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        // A monitor that cannot be read is left out of both lists, which keeps their indices
        // aligned.
        if (!GetMonitorInfoW(handle, &info)) continue;
        handles.push_back(handle);
        monitors.push_back({pixels(info.rcMonitor), pixels(info.rcWork), engineMonitorDpi(handle) / 96.0});
    }
    if (monitors.empty()) throw std::runtime_error("Windows reports no display");
    // Stays empty without a window, or when the window's monitor was skipped above.
    std::optional<std::size_t> windowMonitor;
    if (window) {
        const HMONITOR holding = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            if (handles[i] == holding) windowMonitor = i;
        }
    }
    return {std::move(handles), DesktopSpace(std::move(monitors), windowMonitor, viewRatio)};
}

}  // namespace veltrin::plugins
