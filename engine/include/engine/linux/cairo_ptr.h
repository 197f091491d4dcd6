#pragma once

// Owning handles for cairo objects (the Linux edition's and the headless backend's canvas).
#include <cairo.h>

#include "engine/raii.h"

namespace veltrin {
using CairoSurfacePtr = CHandle<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = CHandle<cairo_t, cairo_destroy>;
}  // namespace veltrin
