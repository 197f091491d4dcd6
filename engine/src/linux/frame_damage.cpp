/*
 * Works out which device pixels of a layer need storage or repainting, from rectangles, pixel data
 * and cairo regions. The functions share no state and need no order among themselves. In the
 * view's renderFrame, uncoveredArea and inkArea decide how large each layer's surface is, and
 * present then gives changedArea the surface on screen and the one just drawn.
 */
#include "linux/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/linux/cairo_ptr.h"

namespace veltrin {

std::optional<PixelRect> changedArea(cairo_surface_t* before, cairo_surface_t* after) {
    if (!after) return std::nullopt;
    const int width = cairo_image_surface_get_width(after), height = cairo_image_surface_get_height(after);
    if (!before || cairo_image_surface_get_width(before) != width || cairo_image_surface_get_height(before) != height)
        return PixelRect{0, 0, width, height};
    // Rows are stepped by each surface's own stride and compared over width * 4 bytes, so padding
    // never counts as a change. Both must be flushed image surfaces with 32-bit pixels.
    const int strideA = cairo_image_surface_get_stride(before), strideB = cairo_image_surface_get_stride(after);
    const unsigned char* a = cairo_image_surface_get_data(before);
    const unsigned char* b = cairo_image_surface_get_data(after);
    // The first differing row sets left and right; later rows can only widen them. Differences at
    // columns 3 to 5 of row 2 and 1 to 4 of row 4 give {1, 2, 5, 3}.
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        auto* rowA = reinterpret_cast<const std::uint32_t*>(a + static_cast<std::ptrdiff_t>(y) * strideA);
        auto* rowB = reinterpret_cast<const std::uint32_t*>(b + static_cast<std::ptrdiff_t>(y) * strideB);
        if (std::memcmp(rowA, rowB, static_cast<std::size_t>(width) * 4) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int x = 0;
        while (x < left && rowA[x] == rowB[x]) ++x;
        if (x < left) left = x;
        int r = width - 1;
        while (r > right && rowA[r] == rowB[r]) --r;
        if (r > right) right = r;
    }
    if (top < 0) return std::nullopt;
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

std::optional<PixelRect> inkArea(double x, double y, double width, double height, int viewWidth, int viewHeight) {
    // Negated comparisons, so a NaN size gives nothing too.
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    // Anti-aliased edges touch the pixels they partly cover: round outwards.
    const double left = std::max(0.0, std::floor(x)), top = std::max(0.0, std::floor(y));
    const double right = std::min(static_cast<double>(viewWidth), std::ceil(x + width));
    const double bottom = std::min(static_cast<double>(viewHeight), std::ceil(y + height));
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    return PixelRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top)};
}

std::optional<PixelRect> uncoveredArea(int viewWidth, int viewHeight, int scale, const std::vector<PixelRect>& covers) {
    if (viewWidth <= 0 || viewHeight <= 0) return std::nullopt;
    const cairo_rectangle_int_t whole{0, 0, viewWidth, viewHeight};
    CHandle<cairo_region_t, cairo_region_destroy> shown(cairo_region_create_rectangle(&whole));
    const int s = std::max(1, scale);
    for (const PixelRect& cover : covers) {
        const cairo_rectangle_int_t device{cover.x * s, cover.y * s, cover.width * s, cover.height * s};
        cairo_region_subtract_rectangle(shown.get(), &device);
    }
    if (cairo_region_is_empty(shown.get())) return std::nullopt;
    cairo_rectangle_int_t extents{};
    cairo_region_get_extents(shown.get(), &extents);
    // A bounding box: a 1600 × 1200 view at scale 2 with the cover {0, 40, 800, 560} leaves {0, 0,
    // 1600, 80}, while a cover that touches no edge leaves the whole view.
    return PixelRect{extents.x, extents.y, extents.width, extents.height};
}

}  // namespace veltrin
