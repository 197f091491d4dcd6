#pragma once

#include "engine/canvas.h"

namespace veltrin::app::internal {

// A theme style with its own size, weight and colour; the line height keeps the theme's
// proportion to the size.
inline TextStyle styleFrom(TextStyle base, double size, int weight, Color color) {
    if (base.lineHeight > 0 && base.size > 0) base.lineHeight = base.lineHeight * size / base.size;
    base.size = size;
    base.weight = weight;
    base.color = color;
    return base;
}

}  // namespace veltrin::app::internal
