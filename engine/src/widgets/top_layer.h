#pragma once

#include "engine/canvas.h"

namespace veltrin {
// The canvas above native child views while a frame is being painted, else null.
Canvas* topLayerCanvas();
}  // namespace veltrin
