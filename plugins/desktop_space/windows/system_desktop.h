#pragma once

#include <windows.h>

#include <vector>

#include "desktop_space/desktop_space.h"

namespace veltrin::plugins {

// The system's monitors as the desktop space sees them, with their handles in the same order
// (the order EnumDisplayMonitors lists them).
struct SystemDesktop {
    std::vector<HMONITOR> handles;
    DesktopSpace space;
};

// Reads the monitors now; the monitor holding `window` (if any) is measured with `viewRatio`.
// Fails with std::runtime_error when Windows reports no monitor.
SystemDesktop readSystemDesktop(HWND window, double viewRatio);

}  // namespace veltrin::plugins
