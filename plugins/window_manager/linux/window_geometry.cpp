/*
 * Converts by way of physical pixels: 100 logical at ratio 1.5 and scale 2 are 150 physical, or 75
 * GTK units.
 */
#include "window_manager/linux/window_geometry.h"

#include <cmath>

namespace {
// Zero, negative and NaN factors count as 1, which avoids dividing by zero.
double positive(double v) { return v > 0 ? v : 1.0; }
}  // namespace

int WindowUnits::toGtk(double logical) const {
    return static_cast<int>(std::lround(logical * positive(devicePixelRatio) / positive(scaleFactor)));
}

double WindowUnits::toLogical(int gtkUnits) const {
    return gtkUnits * positive(scaleFactor) / positive(devicePixelRatio);
}
