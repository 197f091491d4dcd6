#pragma once

#include <string>

namespace veltrin::app::internal {

// The page zoom steps browsers use, from 50 % to 300 %.
inline constexpr double kZoomLevels[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
inline constexpr double kDefaultZoom = 1.0;

// The next step above or below a zoom (which need not be a step itself); the ends stay put.
double zoomedIn(double zoom);
double zoomedOut(double zoom);
// A zoom brought into the steps' range; 100 % for what is no zoom at all (not a positive number).
double clampZoom(double zoom);
// "110%".
std::string zoomPercent(double zoom);

}  // namespace veltrin::app::internal
