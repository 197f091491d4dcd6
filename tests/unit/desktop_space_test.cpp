// The desktop space of the screen-information and window-manager plug-ins on desktops whose
// monitors have different DPIs: conversions, and the application's centring carried out through
// it, landing centred in physical pixels on the display under the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "desktop_space/desktop_space.h"
#include "window_setup.h"

using veltrin::Offset;
using veltrin::Size;
using veltrin::plugins::DesktopSpace;
using veltrin::plugins::Display;
using veltrin::plugins::LogicalPoint;
using veltrin::plugins::Monitor;
using veltrin::plugins::PixelPoint;
using veltrin::plugins::PixelRect;

namespace {

// A monitor with its taskbar `bar` pixels tall at the bottom (or wide on the left).
Monitor monitor(int left, int top, int width, int height, double scale, int bottomBar = 0, int leftBar = 0) {
    return {
        {left, top, left + width, top + height}, {left + leftBar, top, left + width, top + height - bottomBar}, scale};
}

// What the screen-information plug-in reports for each monitor.
Display displayOf(const DesktopSpace& space, std::size_t i) {
    const auto bounds = space.logicalBounds(i);
    const auto work = space.logicalWorkArea(i);
    Display d;
    d.id = std::to_string(i);
    d.scaleFactor = space.scaleOf(i);
    d.size = {bounds.width, bounds.height};
    d.visiblePosition = Offset{work.x, work.y};
    d.visibleSize = Size{work.width, work.height};
    return d;
}

struct Layout {
    const char* name;
    std::vector<Monitor> monitors;  // the first is the primary
};

// 100 % beside 150 %, in every arrangement, plus other pairs of scales.
std::vector<Layout> layouts() {
    return {
        {"150RightOf100", {monitor(0, 0, 1920, 1080, 1.0, 40), monitor(1920, 0, 2880, 1620, 1.5, 60)}},
        {"150LeftOf100", {monitor(0, 0, 1920, 1080, 1.0, 40), monitor(-2880, -300, 2880, 1620, 1.5, 60)}},
        {"150Above100", {monitor(0, 0, 1920, 1080, 1.0, 40), monitor(-480, -1620, 2880, 1620, 1.5, 60)}},
        {"100RightOf150", {monitor(0, 0, 2880, 1620, 1.5, 60), monitor(2880, 200, 1920, 1080, 1.0, 40)}},
        {"100LeftOf150TaskbarLeft", {monitor(0, 0, 2880, 1620, 1.5, 60), monitor(-1920, 0, 1920, 1080, 1.0, 0, 72)}},
        {"125And175", {monitor(0, 0, 2560, 1440, 1.25, 50), monitor(2560, -400, 3840, 2160, 1.75, 0, 84)}},
        {"200Below100", {monitor(0, 0, 1920, 1200, 1.0, 40), monitor(0, 1200, 3840, 2160, 2.0, 80)}},
    };
}

TEST(DesktopSpace, MonitorsKeepTheirCornerAndMeasureInTheirOwnLogicalPixels) {
    DesktopSpace space({monitor(0, 0, 1920, 1080, 1.0, 40), monitor(1920, 0, 2880, 1620, 1.5, 60, 90)}, 0, 1.0);
    struct Case {
        PixelPoint physical;
        double x, y;
    } cases[] = {
        {{0, 0}, 0, 0},
        {{1919, 1079}, 1919, 1079},
        {{1920, 0}, 1920, 0},
        {{1920 + 300, 150}, 2120, 100},
        {{1920 + 2879, 1619}, 1920 + 2879 / 1.5, 1619 / 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.physical.x << "," << c.physical.y);
        const LogicalPoint p = space.toLogical(c.physical);
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
    }
    // A 2880 × 1620 monitor at 150 % is 1920 × 1080; its work area starts 90 physical pixels in.
    const auto bounds = space.logicalBounds(1);
    EXPECT_DOUBLE_EQ(bounds.x, 1920);
    EXPECT_DOUBLE_EQ(bounds.width, 1920);
    EXPECT_DOUBLE_EQ(bounds.height, 1080);
    const auto work = space.logicalWorkArea(1);
    EXPECT_DOUBLE_EQ(work.x, 1980);
    EXPECT_DOUBLE_EQ(work.width, 1860);
    EXPECT_DOUBLE_EQ(work.height, 1040);
}

TEST(DesktopSpace, PointsGoThereAndBackOnEveryMonitor) {
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        DesktopSpace space(layout.monitors, 0, layout.monitors[0].scale);
        for (std::size_t i = 0; i < layout.monitors.size(); ++i) {
            const PixelRect& b = layout.monitors[i].bounds;
            for (PixelPoint p : {PixelPoint{b.left, b.top}, PixelPoint{b.right - 1, b.bottom - 1},
                                 PixelPoint{b.left + b.width() / 3, b.top + b.height() / 2}}) {
                SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
                const LogicalPoint logical = space.toLogical(p);
                EXPECT_EQ(space.monitorAt(logical), i);
                EXPECT_EQ(space.toPhysical(logical), p);
            }
        }
        // No two displays claim the same logical point, so the display under the cursor is one.
        for (std::size_t i = 0; i < space.monitorCount(); ++i) {
            for (std::size_t j = i + 1; j < space.monitorCount(); ++j) {
                const auto a = space.logicalBounds(i), b = space.logicalBounds(j);
                const bool overlap =
                    a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
                EXPECT_FALSE(overlap) << i << " and " << j;
            }
        }
    }
}

TEST(DesktopSpace, TheViewsRatioMeasuresTheMonitorHoldingTheWindow) {
    // The application lays the window out with its view's ratio; where that differs from the
    // monitor's DPI (a DPI change not yet seen by the view), both plug-ins use the view's.
    DesktopSpace space({monitor(0, 0, 1920, 1080, 1.0), monitor(1920, 0, 2880, 1620, 1.5)}, 0, 1.5);
    EXPECT_DOUBLE_EQ(space.scaleOf(0), 1.5);
    EXPECT_DOUBLE_EQ(space.scaleOf(1), 1.5);
    const auto frame = space.windowToLogical({30, 45, 30 + 960, 45 + 600});
    EXPECT_DOUBLE_EQ(frame.x, 20);
    EXPECT_DOUBLE_EQ(frame.y, 30);
    EXPECT_DOUBLE_EQ(frame.width, 640);
    EXPECT_DOUBLE_EQ(frame.height, 400);
    EXPECT_THROW(DesktopSpace({}, std::nullopt, 1.0), std::invalid_argument);
}

// The application's centring (window_setup) run through the space for a window created hidden
// on the primary display (as the host makes it) and the cursor on each display in turn: the
// window lands centred, in physical pixels, in the work area of the display under the cursor,
// at its logical size on that display.
TEST(DesktopSpace, CentringLandsOnTheDisplayUnderTheCursorAtAnyMixOfScales) {
    for (const Layout& layout : layouts()) {
        for (std::size_t target = 0; target < layout.monitors.size(); ++target) {
            SCOPED_TRACE(testing::Message() << layout.name << ", cursor on " << target);
            const Monitor& primary = layout.monitors[0];
            DesktopSpace space(layout.monitors, 0, primary.scale);
            const int w = static_cast<int>(1280 * primary.scale), h = static_cast<int>(820 * primary.scale);
            const auto window = space.windowToLogical({15, 15, 15 + w, 15 + h});
            EXPECT_NEAR(window.width, 1280, 1);

            std::vector<Display> displays;
            for (std::size_t i = 0; i < space.monitorCount(); ++i) displays.push_back(displayOf(space, i));
            const PixelRect& work = layout.monitors[target].workArea;
            const auto cursor = space.toLogical({work.left + work.width() / 2 + 7, work.top + work.height() / 3});
            const Display& chosen =
                veltrin::app::internal::chooseDisplay(displays[0], displays, Offset{cursor.x, cursor.y});
            ASSERT_EQ(chosen.id, std::to_string(target));
            const Offset origin = veltrin::app::internal::centredOrigin(chosen, {window.width, window.height});

            const PixelRect placed = space.placeWindow({origin.x, origin.y, window.width, window.height});
            const double scale = layout.monitors[target].scale;
            EXPECT_NEAR(placed.width(), window.width * scale, 1);
            EXPECT_NEAR(placed.height(), window.height * scale, 1);
            EXPECT_NEAR(placed.left + placed.width() / 2.0, work.left + work.width() / 2.0, 1.5);
            EXPECT_NEAR(placed.top + placed.height() / 2.0, work.top + work.height() / 2.0, 1.5);
            // Once there (and rescaled by Windows to that display's DPI) it reads back where it
            // was put, so a second centring would not move it.
            DesktopSpace arrived(layout.monitors, target, scale);
            const auto back = arrived.windowToLogical(placed);
            EXPECT_NEAR(back.x, origin.x, 1);
            EXPECT_NEAR(back.y, origin.y, 1);
        }
    }
}

TEST(DesktopSpace, ACursorOnATaskbarBesideTheTestRectangleCentresOnThePrimary) {
    // The secondary's taskbar is on its left, so its test rectangle starts after the taskbar.
    const std::vector<Monitor> monitors{monitor(0, 0, 2880, 1620, 1.5, 60), monitor(-1920, 0, 1920, 1080, 1.0, 0, 72)};
    DesktopSpace space(monitors, 0, 1.5);
    std::vector<Display> displays{displayOf(space, 0), displayOf(space, 1)};
    const auto cursor = space.toLogical({-1920 + 10, 500});
    const Display& chosen = veltrin::app::internal::chooseDisplay(displays[0], displays, Offset{cursor.x, cursor.y});
    EXPECT_EQ(chosen.id, "0");
    const Offset origin = veltrin::app::internal::centredOrigin(chosen, {1280, 820});
    const PixelRect placed = space.placeWindow({origin.x, origin.y, 1280, 820});
    EXPECT_EQ(placed.width(), 1920);
    EXPECT_NEAR(placed.left + placed.width() / 2.0, 1440, 1);
    EXPECT_NEAR(placed.top + placed.height() / 2.0, 780, 1);
}

}  // namespace
