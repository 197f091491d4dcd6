/*
 * Converts between physical pixels and a logical space in which each monitor keeps its pixel
 * origin and only distances from that origin are divided by its scale. With an origin of 1920 and
 * a scale of 1.5, pixel 2220 becomes 1920 + 300 / 1.5 = 2120. A conversion settles on one monitor,
 * by point, overlap or given index, then applies that monitor's scale. The constructor ensures at
 * least one monitor and scales above zero, which the look-ups and divisions rely on.
 */
#include "desktop_space/desktop_space.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace veltrin::plugins {

namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int rounded(double value) { return static_cast<int>(std::lround(value)); }

// Squared distance from a point to a rectangle (0 inside); picks the nearest monitor for a
// point that lies on none.
double distanceSquared(double x, double y, double left, double top, double right, double bottom) {
    const double dx = x < left ? left - x : (x > right ? x - right : 0);
    const double dy = y < top ? top - y : (y > bottom ? y - bottom : 0);
    return dx * dx + dy * dy;
}

template <typename Distance>
std::size_t nearest(std::size_t count, Distance distance) {
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < count; ++i) {
        const double d = distance(i);
        // Strictly less, so the earlier monitor wins a tie.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

DesktopSpace::DesktopSpace(std::vector<Monitor> monitors, std::optional<std::size_t> windowMonitor, double viewRatio)
    : monitors_(std::move(monitors)) {
    if (monitors_.empty()) throw std::invalid_argument("The desktop has no display");
    for (Monitor& m : monitors_) {
        // Written as a negation so that NaN is replaced as well.
        if (!(m.scale > 0)) m.scale = 1;
    }
    // The view's ratio overrides the scale of the window's monitor; an index out of range or a
    // ratio not above zero is ignored.
    if (windowMonitor && *windowMonitor < monitors_.size() && viewRatio > 0)
        monitors_[*windowMonitor].scale = viewRatio;
}

LogicalRect DesktopSpace::logicalBounds(std::size_t monitor) const {
    const Monitor& m = monitors_.at(monitor);
    return {static_cast<double>(m.bounds.left), static_cast<double>(m.bounds.top), m.bounds.width() / m.scale,
            m.bounds.height() / m.scale};
}

LogicalRect DesktopSpace::logicalWorkArea(std::size_t monitor) const {
    const Monitor& m = monitors_.at(monitor);
    // The inset is scaled too: a work area 60 pixels below the monitor's top at scale 1.5 starts
    // 40 below it here.
    const LogicalPoint corner = toLogical({m.workArea.left, m.workArea.top}, monitor);
    return {corner.x, corner.y, m.workArea.width() / m.scale, m.workArea.height() / m.scale};
}

std::size_t DesktopSpace::monitorAt(PixelPoint point) const {
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        if (monitors_[i].bounds.contains(point.x, point.y)) return i;
    }
    return nearest(monitors_.size(), [&](std::size_t i) {
        const PixelRect& b = monitors_[i].bounds;
        return distanceSquared(point.x, point.y, b.left, b.top, b.right, b.bottom);
    });
}

std::size_t DesktopSpace::monitorAt(LogicalPoint point) const {
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        if (logicalBounds(i).contains(point.x, point.y)) return i;
    }
    // Scaling can leave gaps between monitors. One spanning pixels 0 to 1920 at scale 1.5 ends at
    // logical 1280 while its neighbour starts at 1920; x = 1700 is 420 from the first and 220 from
    // the second, which wins.
    return nearest(monitors_.size(), [&](std::size_t i) {
        const LogicalRect b = logicalBounds(i);
        return distanceSquared(point.x, point.y, b.x, b.y, b.x + b.width, b.y + b.height);
    });
}

std::size_t DesktopSpace::monitorFor(const PixelRect& rect) const {
    std::size_t best = 0;
    long long bestArea = 0;
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        const PixelRect& b = monitors_[i].bounds;
        // Clamped at 0, as two negative overlaps would multiply to a positive area. A window from
        // 1800 to 2200 across a border at 1920 has 120 pixels on the left and 280 on the right, so
        // at equal heights the right monitor wins.
        const long long w = std::max(0, std::min(rect.right, b.right) - std::max(rect.left, b.left));
        const long long h = std::max(0, std::min(rect.bottom, b.bottom) - std::max(rect.top, b.top));
        if (w * h > bestArea) {
            best = i;
            bestArea = w * h;
        }
    }
    if (bestArea > 0) return best;
    return monitorAt(PixelPoint{rect.left + rect.width() / 2, rect.top + rect.height() / 2});
}

LogicalPoint DesktopSpace::toLogical(PixelPoint point, std::size_t monitor) const {
    const Monitor& m = monitors_.at(monitor);
    return {m.bounds.left + (point.x - m.bounds.left) / m.scale, m.bounds.top + (point.y - m.bounds.top) / m.scale};
}

LogicalPoint DesktopSpace::toLogical(PixelPoint point) const { return toLogical(point, monitorAt(point)); }

PixelPoint DesktopSpace::toPhysical(LogicalPoint point) const {
    const Monitor& m = monitors_.at(monitorAt(point));
    return {rounded(m.bounds.left + (point.x - m.bounds.left) * m.scale),
            rounded(m.bounds.top + (point.y - m.bounds.top) * m.scale)};
}

LogicalRect DesktopSpace::windowToLogical(const PixelRect& frame) const {
    const std::size_t monitor = monitorFor(frame);
    const LogicalPoint corner = toLogical({frame.left, frame.top}, monitor);
    const double scale = monitors_[monitor].scale;
    return {corner.x, corner.y, frame.width() / scale, frame.height() / scale};
}

PixelRect DesktopSpace::placeWindow(const LogicalRect& frame) const {
    // The frame's centre picks the monitor, and its scale then applies to the whole frame, even
    // where that reaches onto another.
    const Monitor& m = monitors_.at(monitorAt(LogicalPoint{frame.x + frame.width / 2, frame.y + frame.height / 2}));
    const int left = rounded(m.bounds.left + (frame.x - m.bounds.left) * m.scale);
    const int top = rounded(m.bounds.top + (frame.y - m.bounds.top) * m.scale);
    // The size is rounded apart from the position, so moving within a monitor never changes it: a
    // width of 101 at scale 1.5 gives 151.5, thus 152.
    return {left, top, left + rounded(frame.width * m.scale), top + rounded(frame.height * m.scale)};
}

}  // namespace veltrin::plugins
