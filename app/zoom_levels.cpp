#include "zoom_levels.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace veltrin::app::internal {

namespace {
// A zoom this close to a step is that step (67 % is 0.67 or two thirds, as one likes).
constexpr double kSameStep = 0.005;
}  // namespace

double zoomedIn(double zoom) {
    zoom = clampZoom(zoom);
    for (double level : kZoomLevels)
        if (level > zoom + kSameStep) return level;
    return std::end(kZoomLevels)[-1];
}

double zoomedOut(double zoom) {
    zoom = clampZoom(zoom);
    for (auto level = std::rbegin(kZoomLevels); level != std::rend(kZoomLevels); ++level)
        if (*level < zoom - kSameStep) return *level;
    return kZoomLevels[0];
}

double clampZoom(double zoom) {
    if (!std::isfinite(zoom) || zoom <= 0) return kDefaultZoom;
    return std::clamp(zoom, kZoomLevels[0], std::end(kZoomLevels)[-1]);
}

std::string zoomPercent(double zoom) { return std::to_string(std::lround(zoom * 100)) + "%"; }

}  // namespace veltrin::app::internal
