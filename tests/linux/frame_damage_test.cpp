// The Linux view redraws only what changed between two frames of a layer; a rectangle too small
// leaves stale pixels on screen, so its edges are what these cases pin down.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/linux/cairo_ptr.h"
#include "linux/frame_damage.h"

namespace veltrin {
namespace {

// Every pixel starts as opaque white, so two frames of one size are equal until paint() touches
// one. The flush completes pending drawing before the pixel memory is read directly.
CairoSurfacePtr frame(int width, int height) {
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    CairoPtr cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_surface_flush(s.get());
    return s;
}

// Whole-number coordinates keep the fill free of antialiased edges: exactly width × height pixels
// turn from white to teal, which lets the cases below demand an exact rectangle instead of an
// approximate one.
void paint(cairo_surface_t* s, int x, int y, int width, int height) {
    CairoPtr cr(cairo_create(s));
    cairo_set_source_rgb(cr.get(), 0, 0.66, 0.62);
    cairo_rectangle(cr.get(), x, y, width, height);
    cairo_fill(cr.get());
    cairo_surface_flush(s);
}

// Compares two optional rectangles. The ASSERT leaves only this helper, before either optional is
// dereferenced; when both are empty they agree, and the early return skips the fields.
void expectArea(const std::optional<PixelRect>& area, const std::optional<PixelRect>& expected) {
    ASSERT_EQ(area.has_value(), expected.has_value());
    if (!area) return;
    EXPECT_EQ(area->x, expected->x);
    EXPECT_EQ(area->y, expected->y);
    EXPECT_EQ(area->width, expected->width);
    EXPECT_EQ(area->height, expected->height);
}

TEST(FrameDamage, IdenticalFramesNeedNoRedraw) {
    // Two separate surfaces with the same contents, so the empty result has to come from their
    // pixels and not from their being one object.
    auto a = frame(64, 48), b = frame(64, 48);
    EXPECT_FALSE(changedArea(a.get(), b.get()));
}

// One rectangle painted onto an otherwise unchanged 64 × 48 frame. It serves as both the input and
// the expected answer, so it must lie wholly inside the frame: bottom_right_corner ends at 61 + 3
// = 64 and 45 + 3 = 48.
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

// The result is the bounding box of both marks, unchanged pixels between them included. The left
// and bottom edges come from the first mark (x 5, 40 + 2 = 42), the top and right from the second
// (y 3, 50 + 4 = 54), so each mark decides two of the four edges.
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

// With no comparable earlier frame, whether its size differs or it is null, the answer is the
// whole of the new frame: 64 × 48, not the 32 × 24 of the old one.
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

struct Ink {
    const char* name;
    double x, y, width, height;         // the drawing's extents, device units
    std::optional<PixelRect> expected;  // in a 64 × 48 view
};

class FrameDamageInk : public ::testing::TestWithParam<Ink> {};

// The near edges round down, the far edges round up, and the result is clipped to the view. For
// 4.5 with width 10 the far edge is 14.5, so pixels 4 to 14 are touched and the width is 11, not
// 10. For -3.5 with width 8 the far edge 4.5 rounds to 5 and the near one is clipped to 0, leaving
// width 5.
TEST_P(FrameDamageInk, CoversEveryTouchedPixelOfTheView) {
    const Ink& c = GetParam();
    expectArea(inkArea(c.x, c.y, c.width, c.height, 64, 48), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameDamageInk,
    ::testing::Values(Ink{"whole_pixels", 4, 6, 10, 3, PixelRect{4, 6, 10, 3}},
                      Ink{"fractional_edges_round_outwards", 4.5, 6.25, 10, 3, PixelRect{4, 6, 11, 4}},
                      Ink{"hairline_inside_one_pixel", 7.2, 9.4, 0.3, 0.2, PixelRect{7, 9, 1, 1}},
                      Ink{"partly_left_of_and_above_the_view", -3.5, -2, 8, 5, PixelRect{0, 0, 5, 3}},
                      Ink{"partly_beyond_the_bottom_right", 60.5, 45, 10, 10, PixelRect{60, 45, 4, 3}},
                      Ink{"entirely_outside", 70, 10, 5, 5, std::nullopt},
                      Ink{"nothing_drawn", 0, 0, 0, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The base layer keeps pixels only for what the native children above it leave showing: an area
// too small leaves a part of the toolbar undrawn, so these cases pin its edges, in a view of
// 64 × 48 logical pixels.
struct Uncovered {
    const char* name;
    // Device pixels per logical pixel: at 2, a child starting at logical y 10 leaves 20 device
    // rows showing above it.
    int scale;
    std::vector<PixelRect> covers;      // logical pixels
    std::optional<PixelRect> expected;  // device pixels
};

class FrameDamageUncovered : public ::testing::TestWithParam<Uncovered> {};

// The result is one bounding rectangle of what stays visible, so it can include hidden pixels. A
// page over rows 10 to 39 leaves strips above and below, and their box is the whole view. Children
// count together: two that meet at x 30 hide the full width between them, though neither does
// alone.
TEST_P(FrameDamageUncovered, HoldsEveryPixelNoChildHides) {
    const Uncovered& c = GetParam();
    expectArea(uncoveredArea(64 * c.scale, 48 * c.scale, c.scale, c.covers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameDamageUncovered,
    ::testing::Values(
        Uncovered{"no_child", 1, {}, PixelRect{0, 0, 64, 48}},
        Uncovered{"page_below_the_toolbar", 1, {{0, 10, 64, 38}}, PixelRect{0, 0, 64, 10}},
        Uncovered{"page_below_the_toolbar_at_twice_the_scale", 2, {{0, 10, 64, 38}}, PixelRect{0, 0, 128, 20}},
        Uncovered{"a_bar_below_the_page_too", 1, {{0, 10, 64, 30}}, PixelRect{0, 0, 64, 48}},
        Uncovered{"page_narrower_than_the_view", 1, {{0, 10, 60, 38}}, PixelRect{0, 0, 64, 48}},
        Uncovered{"two_children_side_by_side", 1, {{0, 10, 30, 38}, {30, 10, 34, 38}}, PixelRect{0, 0, 64, 10}},
        Uncovered{"a_child_reaching_beyond_the_view", 1, {{-5, 12, 100, 100}}, PixelRect{0, 0, 64, 12}},
        Uncovered{"children_hiding_everything", 1, {{0, 0, 64, 20}, {0, 20, 64, 28}}, std::nullopt},
        Uncovered{"a_child_outside_the_view", 1, {{70, 0, 10, 10}}, PixelRect{0, 0, 64, 48}}),
    [](const auto& info) { return std::string(info.param.name); });

// A drawing replayed into a surface of its ink area alone (as the top layer does) loses none of
// its pixels: those of a full-size replay outside the area are all blank, those inside equal.
TEST(FrameDamage, AReplayIntoTheInkAreaKeepsEveryPixel) {
    // Null extents make the recording unbounded, so the ink extents come from the drawing itself
    // and not from a preset size.
    CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    {
        CairoPtr cr(cairo_create(recording.get()));
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 0.3);  // a soft edge at fractional places
        // The circle reaches furthest left, up and down (about 12.6, 22.9 and 38.3) and the
        // rectangle below furthest right (48.75), so both shapes shape the area and all its edges
        // are fractional.
        cairo_arc(cr.get(), 20.3, 30.6, 7.7, 0, 2 * std::numbers::pi);
        cairo_fill(cr.get());
        cairo_set_source_rgb(cr.get(), 0.2, 0.2, 0.2);
        cairo_rectangle(cr.get(), 18.25, 27.5, 30.5, 9.75);
        cairo_fill(cr.get());
    }
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(recording.get(), &x, &y, &w, &h);
    auto area = inkArea(x, y, w, h, 64, 48);
    ASSERT_TRUE(area);
    CairoSurfacePtr full(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48));
    CairoSurfacePtr cropped(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area->width, area->height));
    {
        CairoPtr cr(cairo_create(full.get()));
        cairo_set_source_surface(cr.get(), recording.get(), 0, 0);
        cairo_paint(cr.get());
        CairoPtr cc(cairo_create(cropped.get()));
        // Moves the view's pixel (area->x, area->y) to the cropped surface's origin. The shift is
        // by whole pixels, so antialiased edges get the same coverage in both replays and can be
        // compared for equality.
        cairo_set_source_surface(cc.get(), recording.get(), -area->x, -area->y);
        cairo_paint(cc.get());
    }
    cairo_surface_flush(full.get());
    cairo_surface_flush(cropped.get());
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast; px
    // then steps in 32-bit pixels. Both surfaces must be flushed first.
    auto pixel = [](cairo_surface_t* s, int px, int py) {
        return reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(py) * cairo_image_surface_get_stride(s))[px];
    };
    int inked = 0;
    for (int py = 0; py < 48; ++py)
        for (int px = 0; px < 64; ++px) {
            // The far edges are exclusive. Only inside pixels are looked up in the cropped
            // surface, as any other would index outside its memory.
            const bool inside =
                px >= area->x && px < area->x + area->width && py >= area->y && py < area->y + area->height;
            // A new ARGB32 surface starts fully transparent, which is 0, so a nonzero value means
            // the drawing touched this pixel, however faintly.
            const std::uint32_t expected = pixel(full.get(), px, py);
            if (expected) ++inked;
            if (!inside)
                EXPECT_EQ(expected, 0u) << "ink left out at " << px << "," << py;
            else
                EXPECT_EQ(pixel(cropped.get(), px - area->x, py - area->y), expected) << px << "," << py;
        }
    // Guards against a vacuous pass: if the replays drew nothing, every comparison above would
    // still hold.
    EXPECT_GT(inked, 100);
}

}  // namespace
}  // namespace veltrin
