#pragma once

#include <vector>

#include "engine/geometry.h"
#include "engine/task.h"
#include "screen_info/screen_info_client.h"
#include "window_manager/window_manager_client.h"

namespace veltrin::app::internal {

// The window's options at start, in logical pixels.
inline constexpr Size kWindowSize{1280, 820};
inline constexpr Size kMinimumWindowSize{1024, 720};
inline constexpr const char* kWindowTitle = "Veltrin Delivery";

// The display to centre on: the first whose test rectangle (top-left at its visible position,
// its full size) holds the cursor, else the primary display. A display that reports no visible
// position has no test rectangle: that is a failure, not a miss.
const plugins::Display& chooseDisplay(const plugins::Display& primary, const std::vector<plugins::Display>& displays,
                                      Offset cursor);

// The top-left corner that centres a window of the given size in the display's visible area
// (its full size and origin (0, 0) when it reports none). Not clamped: a window larger than the
// area overhangs it equally on both sides.
Offset centredOrigin(const plugins::Display& display, Size window);

// Brings the window to the normal state, sizes, centres, limits and titles it, then starts the
// show-and-focus step without waiting for it.
Task<void> prepareWindow(plugins::WindowManager windows, plugins::ScreenInfo screens);

// Centres the window on the display under the cursor; completes with that display.
Task<plugins::Display> centreWindow(plugins::WindowManager& windows, plugins::ScreenInfo& screens);

// The window's minimum size on this display: kMinimumWindowSize, but never more than the
// display's visible area (a 1280 x 720 screen less its panels), so the whole window, its
// notices included, can always be seen.
Size minimumSizeOn(const plugins::Display& display);

// Restores the window if minimised, shows it activated, focuses it.
Task<void> showAndFocus(plugins::WindowManager windows);

}  // namespace veltrin::app::internal
