/*
 * Brings the window to its starting state through a sequence of awaited calls, then shows it. The
 * sequence matters: the window leaves full screen, maximised and minimised states before it is
 * sized, is centred using that size, and gets a minimum size from the display that centring chose.
 * The placement arithmetic sits in plain functions that await nothing.
 */
#include "window_setup.h"

#include <algorithm>
#include <stdexcept>

namespace veltrin::app::internal {

const plugins::Display& chooseDisplay(const plugins::Display& primary, const std::vector<plugins::Display>& displays,
                                      Offset cursor) {
    for (const auto& display : displays) {
        // Displays are tested in order, so this throws only if no earlier one held the cursor.
        if (!display.visiblePosition)
            throw std::runtime_error("The display " + display.id + " reports no visible position");
        Rect test{display.visiblePosition->x, display.visiblePosition->y, display.size.width, display.size.height};
        if (test.contains(cursor)) return display;
    }
    return primary;
}

Offset centredOrigin(const plugins::Display& display, Size window) {
    Size area = display.visibleSize.value_or(display.size);
    Offset origin = display.visiblePosition.value_or(Offset{0, 0});
    // With a visible area of 1920 x 1040 at (0, 0), a 1280 x 820 window goes to (320, 110). The
    // area's origin is added so that displays placed elsewhere, or with a panel at the top or
    // left, work too.
    return {origin.x + area.width / 2 - window.width / 2, origin.y + (area.height / 2 - window.height / 2)};
}

Task<plugins::Display> centreWindow(plugins::WindowManager& windows, plugins::ScreenInfo& screens) {
    // Reads the window's current size, so prepareWindow must set the size before calling this.
    Rect bounds = co_await windows.getBounds();
    plugins::Display primary = co_await screens.getPrimaryDisplay();
    std::vector<plugins::Display> displays = co_await screens.getAllDisplays();
    Offset cursor = co_await screens.getCursorScreenPoint();
    // Taken as a copy, because chooseDisplay returns a reference to one of this coroutine's
    // locals.
    plugins::Display chosen = chooseDisplay(primary, displays, cursor);
    co_await windows.setPosition(centredOrigin(chosen, bounds.size()));
    co_return chosen;
}

Size minimumSizeOn(const plugins::Display& display) {
    const Size area = display.visibleSize.value_or(display.size);
    // A display that reports no area at all is no reason to let the window shrink to nothing.
    if (area.width <= 0 || area.height <= 0) return kMinimumWindowSize;
    // Each side is limited separately: an area of 1280 x 680 gives a minimum of 1024 x 680.
    return {std::min(kMinimumWindowSize.width, area.width), std::min(kMinimumWindowSize.height, area.height)};
}

// Takes its argument by value because prepareWindow detaches it and may finish first; a reference
// could then dangle.
Task<void> showAndFocus(plugins::WindowManager windows) {
    bool minimized = co_await windows.isMinimized();
    if (minimized) co_await windows.restore();
    co_await windows.show(true);
    co_await windows.focus();
}

Task<void> prepareWindow(plugins::WindowManager windows, plugins::ScreenInfo screens) {
    co_await windows.waitUntilReadyToShow();
    // Each answer is taken into a variable first: GCC 12 miscompiles a co_await inside a
    // condition.
    bool fullScreen = co_await windows.isFullScreen();
    if (fullScreen) co_await windows.setFullScreen(false);
    bool maximized = co_await windows.isMaximized();
    if (maximized) co_await windows.unmaximize();
    bool minimized = co_await windows.isMinimized();
    if (minimized) co_await windows.restore();
    co_await windows.setSize(kWindowSize);
    plugins::Display display = co_await centreWindow(windows, screens);
    // Follows centring because the limit depends on the chosen display.
    co_await windows.setMinimumSize(minimumSizeOn(display));
    co_await windows.setTitle(kWindowTitle);
    // Runs alongside the first frame; nothing waits for it.
    detach(showAndFocus(windows));
}

}  // namespace veltrin::app::internal
