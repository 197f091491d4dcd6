#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

namespace veltrin {

// A rectangle of device pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle that holds every pixel in which two frames of a layer differ; nothing
// when they are the same. Frames of different sizes differ everywhere. Redrawing only that much
// keeps an animation (a progress bar, say) from repainting the whole window, and with it the
// native children above the layer, at every frame.
std::optional<PixelRect> changedArea(cairo_surface_t* before, cairo_surface_t* after);

// The whole device pixels that hold a drawing's ink (extents in device units, as cairo reports
// them for a recording), within a view of width × height; nothing when no pixel of the view is
// touched. The top layer (a notice, a tooltip) keeps pixels for that much only, not for the whole
// view: a small surface to fill, compare and put on screen each frame.
std::optional<PixelRect> inkArea(double x, double y, double width, double height, int viewWidth, int viewHeight);

// The smallest rectangle of device pixels that holds every pixel of a view of width × height
// (device pixels) that none of `covers` hides; nothing when they hide it all. The covers are the
// native children shown above the base layer (the page's web view), in logical pixels, `scale`
// device pixels each: the base layer keeps pixels for what shows of it, the toolbar mostly, not
// for the whole window.
std::optional<PixelRect> uncoveredArea(int viewWidth, int viewHeight, int scale, const std::vector<PixelRect>& covers);

}  // namespace veltrin
