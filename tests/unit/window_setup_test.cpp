#include <gtest/gtest.h>

#include "window_setup.h"

using namespace veltrin;
using veltrin::app::internal::centredOrigin;
using veltrin::app::internal::chooseDisplay;
using veltrin::plugins::Display;

namespace {
Display display(const char* id, Size size, std::optional<Offset> at, std::optional<Size> visible) {
    Display d;
    d.id = id;
    d.size = size;
    d.visiblePosition = at;
    d.visibleSize = visible;
    return d;
}
}  // namespace

TEST(Centring, ChoosesTheDisplayWhoseTestRectangleHoldsTheCursor) {
    // Primary with its taskbar at the bottom; a secondary to the right with its taskbar at the
    // top, so its visible area (and test rectangle) starts 40 below its top edge.
    Display primary = display("1", {1920, 1080}, Offset{0, 0}, Size{1920, 1040});
    Display secondary = display("2", {1920, 1080}, Offset{1920, 40}, Size{1920, 1040});
    std::vector<Display> all{primary, secondary};
    struct Case {
        Offset cursor;
        const char* chosen;
    } cases[] = {
        {{100, 100}, "1"},  {{2000, 500}, "2"}, {{1919.5, 0}, "1"}, {{1920, 40}, "2"},  // left and top edges are inside
        {{3840, 500}, "1"},  // the right edge is not: no display, so the primary
        {{2000, 20}, "1"},   // on the secondary's top taskbar: before its test rectangle
        {{-50, -50}, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseDisplay(primary, all, c.cursor).id, c.chosen) << c.cursor.x << "," << c.cursor.y;
}

TEST(Centring, CentresInTheVisibleAreaWithoutClamping) {
    struct Case {
        const char* what;
        Display d;
        Size window;
        Offset expected;
    } cases[] = {
        {"taskbar at the bottom", display("a", {1920, 1080}, Offset{0, 0}, Size{1920, 1040}), {1280, 820}, {320, 110}},
        {"taskbar at the top", display("b", {1920, 1080}, Offset{0, 40}, Size{1920, 1040}), {1280, 820}, {320, 150}},
        {"taskbar on the left", display("c", {1920, 1080}, Offset{60, 0}, Size{1860, 1080}), {1280, 820}, {350, 130}},
        {"secondary display", display("d", {2560, 1440}, Offset{1920, 0}, Size{2560, 1400}), {1280, 820}, {2560, 290}},
        {"area smaller than the window",
         display("e", {1280, 720}, Offset{0, 0}, Size{1280, 680}),
         {1280, 820},
         {0, -70}},
        {"odd sizes stay fractional",
         display("f", {1365, 767}, Offset{0, 0}, Size{1365, 767}),
         {1280, 820},
         {42.5, -26.5}},
        {"no visible area reported", display("g", {1600, 900}, std::nullopt, std::nullopt), {1280, 820}, {160, 40}},
    };
    for (const auto& c : cases) EXPECT_EQ(centredOrigin(c.d, c.window), c.expected) << c.what;
}

TEST(Centring, ADisplayWithoutVisiblePositionIsAFailure) {
    Display primary = display("1", {1920, 1080}, Offset{0, 0}, Size{1920, 1040});
    std::vector<Display> all{display("x", {800, 600}, std::nullopt, Size{800, 600}), primary};
    EXPECT_THROW(chooseDisplay(primary, all, {10, 10}), std::runtime_error);
}
