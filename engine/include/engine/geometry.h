/*
 * Plain value types for layout and painting: positions and boxes in logical doubles, the pixel
 * grid in ints, size limits and packed colours. Nothing here holds shared state; operations return
 * new values, so call order does not matter. Limits travel down through BoxConstraints, whose
 * constrain turns a wished size into an allowed one, while devicePixelEdges takes a finished Rect
 * to whole pixels.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace veltrin {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Offset {
    double x = 0, y = 0;
    Offset operator+(Offset o) const { return {x + o.x, y + o.y}; }
    Offset operator-(Offset o) const { return {x - o.x, y - o.y}; }
    bool operator==(const Offset&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    Offset origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    Offset center() const { return {x + width / 2, y + height / 2}; }
    // Left and top edges count as inside, right and bottom do not, so a point on the border of two
    // touching boxes belongs to one of them, and a box of zero width or height contains nothing.
    bool contains(Offset p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    Rect translated(Offset o) const { return {x + o.x, y + o.y, width, height}; }
    bool operator==(const Rect&) const = default;
};

// A rectangle on the device's pixel grid, as its four edges.
struct PixelEdges {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PixelEdges&) const = default;
};

// `logical` scaled to device pixels with each edge rounded on its own (not origin and size), so
// rectangles that touch stay flush on the grid and none grows or shrinks by a pixel with its
// position.
inline PixelEdges devicePixelEdges(const Rect& logical, double scale) {
    // lround takes halves away from zero. At scale 1.25 a box from 0 to 54 ends at 67.5, so 68,
    // and a box starting at 54 begins at 68 too. Edges must be finite and fit an int once scaled.
    auto edge = [scale](double value) { return static_cast<int>(std::lround(value * scale)); };
    return {edge(logical.left()), edge(logical.top()), edge(logical.right()), edge(logical.bottom())};
}

// Minimum and maximum sizes a parent allows a child; children answer with a size inside them.
struct BoxConstraints {
    double minWidth = 0, maxWidth = kInfinity, minHeight = 0, maxHeight = kInfinity;

    static BoxConstraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
    static BoxConstraints loose(Size s) { return {0, s.width, 0, s.height}; }
    BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
    Size constrain(Size s) const {
        // std::clamp requires low <= high, so the upper bound is raised to the minimum first; with
        // minimum 100 and maximum 50 the result is 100.
        return {std::clamp(s.width, minWidth, std::max(minWidth, maxWidth)),
                std::clamp(s.height, minHeight, std::max(minHeight, maxHeight))};
    }
    // Infinite on an axis without a bound; check hasBoundedWidth or hasBoundedHeight before using
    // it as a real size.
    Size biggest() const { return {maxWidth, maxHeight}; }
    Size smallest() const { return {minWidth, minHeight}; }
    bool hasBoundedWidth() const { return maxWidth < kInfinity; }
    bool hasBoundedHeight() const { return maxHeight < kInfinity; }
    BoxConstraints deflate(double left, double top, double right, double bottom) const {
        double h = left + right, v = top + bottom;
        double minW = std::max(0.0, minWidth - h), minH = std::max(0.0, minHeight - v);
        // Limits stop at zero and stay ordered: width 50..100 less 20 gives 30..80, and 0..15 less
        // 20 gives 0..0. An infinite maximum stays infinite.
        return {minW, std::max(minW, maxWidth - h), minH, std::max(minH, maxHeight - v)};
    }
    bool operator==(const BoxConstraints&) const = default;
};

// 0xAARRGGBB.
struct Color {
    std::uint32_t argb = 0;
    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t v) : argb(v) {}
    constexpr double a() const { return ((argb >> 24) & 0xFF) / 255.0; }
    constexpr double r() const { return ((argb >> 16) & 0xFF) / 255.0; }
    constexpr double g() const { return ((argb >> 8) & 0xFF) / 255.0; }
    constexpr double b() const { return (argb & 0xFF) / 255.0; }
    constexpr Color withOpacity(double opacity) const {
        auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
        // Replaces the existing alpha instead of multiplying it: 0xFF002F32 at 0.5 becomes
        // 0x80002F32 (127.5 rounds to 128).
        return Color((argb & 0x00FFFFFFu) | (alpha << 24));
    }
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace veltrin
