#pragma once

#include <cairo.h>

#include <optional>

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

}  // namespace veltrin
