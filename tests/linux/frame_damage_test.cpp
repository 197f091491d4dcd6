// The Linux view redraws only what changed between two frames of a layer; a rectangle too small
// leaves stale pixels on screen, so its edges are what these cases pin down.
#include <gtest/gtest.h>

#include "engine/linux/cairo_ptr.h"
#include "linux/frame_damage.h"

namespace veltrin {
namespace {

CairoSurfacePtr frame(int width, int height) {
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CairoPtr cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_surface_flush(s.get());
    return s;
}

void paint(cairo_surface_t* s, int x, int y, int width, int height) {
    CairoPtr cr(cairo_create(s));
    cairo_set_source_rgb(cr.get(), 0, 0.66, 0.62);
    cairo_rectangle(cr.get(), x, y, width, height);
    cairo_fill(cr.get());
    cairo_surface_flush(s);
}

TEST(FrameDamage, IdenticalFramesNeedNoRedraw) {
    auto a = frame(64, 48), b = frame(64, 48);
    EXPECT_FALSE(changedArea(a.get(), b.get()));
}

struct Change {
    const char* name;
    int x, y, width, height;
};

class FrameDamageChanges : public ::testing::TestWithParam<Change> {};

TEST_P(FrameDamageChanges, CoverExactlyTheChangedPixels) {
    const Change& c = GetParam();
    auto before = frame(64, 48), after = frame(64, 48);
    paint(after.get(), c.x, c.y, c.width, c.height);
    auto area = changedArea(before.get(), after.get());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->x, c.x);
    EXPECT_EQ(area->y, c.y);
    EXPECT_EQ(area->width, c.width);
    EXPECT_EQ(area->height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameDamageChanges,
                         ::testing::Values(Change{"single_pixel_in_the_middle", 30, 20, 1, 1},
                                           Change{"top_left_corner", 0, 0, 3, 2},
                                           Change{"bottom_right_corner", 61, 45, 3, 3},
                                           Change{"full_width_bar", 0, 10, 64, 4}, Change{"whole_frame", 0, 0, 64, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDamage, SeparateChangesAreCoveredByOneRectangle) {
    auto before = frame(64, 48), after = frame(64, 48);
    paint(after.get(), 5, 40, 2, 2);  // low on the left
    paint(after.get(), 50, 3, 4, 1);  // high on the right
    auto area = changedArea(before.get(), after.get());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->x, 5);
    EXPECT_EQ(area->y, 3);
    EXPECT_EQ(area->x + area->width, 54);
    EXPECT_EQ(area->y + area->height, 42);
}

TEST(FrameDamage, AFrameOfAnotherSizeOrTheFirstFrameIsRedrawnWhole) {
    auto small = frame(32, 24), large = frame(64, 48);
    auto resized = changedArea(small.get(), large.get());
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width, 64);
    EXPECT_EQ(resized->height, 48);
    auto first = changedArea(nullptr, large.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width * first->height, 64 * 48);
}

}  // namespace
}  // namespace veltrin
