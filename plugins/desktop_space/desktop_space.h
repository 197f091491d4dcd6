#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace veltrin::plugins {

// A rectangle in the desktop's physical pixels, right and bottom exclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
    int x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct LogicalPoint {
    double x = 0, y = 0;
};

struct LogicalRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool contains(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }
};

struct Monitor {
    PixelRect bounds;
    PixelRect workArea;  // without the taskbar
    double scale = 1;    // the monitor's DPI / 96
};

// The one coordinate space in which the screen-information and window-manager plug-ins report
// displays, the cursor and the window. On a desktop whose monitors have different DPIs no single
// factor turns physical into logical pixels, so each monitor keeps its top-left corner where it
// is in physical pixels and everything on it is measured in its own logical pixels from there.
// A display's logical size is then what the user sees at its scaling (a 1920 × 1080 monitor at
// 150 % is 1280 × 720), the cursor and the window are converted by the monitor they are on, and
// a position is turned back into physical pixels by the monitor it lands on. Since scales are at
// least 1, each monitor's logical rectangle lies inside its physical one, so they never overlap.
//
// The monitor holding the application's window is measured with the view's device pixel ratio,
// which is what the application laid the window out with (on Windows it is that monitor's DPI).
class DesktopSpace {
public:
    DesktopSpace(std::vector<Monitor> monitors, std::optional<std::size_t> windowMonitor, double viewRatio);

    std::size_t monitorCount() const { return monitors_.size(); }
    double scaleOf(std::size_t monitor) const { return monitors_.at(monitor).scale; }
    LogicalRect logicalBounds(std::size_t monitor) const;
    LogicalRect logicalWorkArea(std::size_t monitor) const;

    // The monitor holding a physical point, or the nearest one. Needs at least one monitor.
    std::size_t monitorAt(PixelPoint point) const;
    // The monitor whose logical rectangle holds a logical point, or the nearest one.
    std::size_t monitorAt(LogicalPoint point) const;
    // The monitor sharing the most area with a physical rectangle, or the nearest one.
    std::size_t monitorFor(const PixelRect& rect) const;

    LogicalPoint toLogical(PixelPoint point) const;
    PixelPoint toPhysical(LogicalPoint point) const;

    // A window's physical frame in this space: its corner by the monitor it is on, its size in
    // that monitor's logical pixels.
    LogicalRect windowToLogical(const PixelRect& frame) const;
    // The physical frame for a window of a logical size placed at a logical position: measured
    // by the monitor that will hold the window's centre, so a window centred on a display keeps
    // its logical size there and lands centred in physical pixels too.
    PixelRect placeWindow(const LogicalRect& frame) const;

private:
    LogicalPoint toLogical(PixelPoint point, std::size_t monitor) const;
    std::vector<Monitor> monitors_;
};

}  // namespace veltrin::plugins
