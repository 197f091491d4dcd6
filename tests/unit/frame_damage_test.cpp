// Which rows of a frame reach the screen: those that changed since the frame before.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "frame_damage.h"

using veltrin::FrameDamage;
using Rows = FrameDamage::Rows;

namespace {

// Checks which band of rows FrameDamage reports from one frame to the next. Frame is a pixel
// buffer filled with one colour, and its into() hands the buffer to FrameDamage::update. The
// detector remembers the frame it saw last, so each expectation depends on the calls before it,
// and a test starts over with a new FrameDamage or with reset().
struct Frame {
    int width, height, stride;  // stride in pixels; the rest of a row is padding
    std::vector<std::uint32_t> pixels;
    // The pixels initialiser reads stride, so stride must stay declared before pixels: members are
    // initialised in the order of declaration.
    Frame(int w, int h, int s = 0)
        : width(w), height(h), stride(s ? s : w), pixels(std::size_t(stride) * h, 0xFF102030) {}
    std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * stride + x]; }
    std::optional<Rows> into(FrameDamage& damage) const {
        return damage.update(pixels.data(), width, height, std::size_t(stride) * 4);
    }
};

TEST(FrameDamage, ReportsTheBandOfRowsThatChanged) {
    struct Case {
        const char* name;
        std::function<void(Frame&)> change;
        std::optional<Rows> expected;
    };
    // An odd width: the row's last pixel is hashed on its own.
    const Case cases[] = {
        {"nothing", [](Frame&) {}, std::nullopt},
        {"one pixel", [](Frame& f) { f.at(3, 5) = 0xFF000000; }, Rows{5, 6}},
        {"the last pixel of a row", [](Frame& f) { f.at(f.width - 1, 0) ^= 1; }, Rows{0, 1}},
        {"the first pixel of the last row", [](Frame& f) { f.at(0, f.height - 1) ^= 0x100; }, Rows{8, 9}},
        {"two rows apart",
         [](Frame& f) {
             // The result is one band from the first changed row to one past the last, so rows 2
             // and 7 give {2, 8}, unchanged rows 3 to 6 included.
             f.at(0, 2) = 0;
             f.at(6, 7) = 0;
         },
         Rows{2, 8}},
        {"a band",
         [](Frame& f) {
             for (int x = 0; x < f.width; ++x) f.at(x, 4) = f.at(x, 5) = 0xFF00A89D;
         },
         Rows{4, 6}},
        {"padding only", [](Frame& f) { f.pixels[std::size_t(3) * f.stride + f.width] = 0; }, std::nullopt},
        {"two pixels swapped",
         [](Frame& f) {
             f.at(0, 3) = 1;
             f.at(1, 3) = 2;
         },
         Rows{3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDamage damage;
        Frame frame(7, 9, 8);
        // Row 3 starts as 2, 1, so the swap case writes the same two values in the other order,
        // which a hash blind to position would miss.
        frame.at(1, 3) = 1;
        frame.at(0, 3) = 2;
        EXPECT_EQ(frame.into(damage), (Rows{0, 9})) << "the first frame is all new";
        c.change(frame);
        EXPECT_EQ(frame.into(damage), c.expected);
        EXPECT_EQ(frame.into(damage), std::nullopt) << "the same again";
    }
}

TEST(FrameDamage, ANewSizeOrAResetMakesEveryRowNew) {
    FrameDamage damage;
    Frame small(4, 4), large(4, 6), wide(6, 4);
    EXPECT_EQ(small.into(damage), (Rows{0, 4}));
    EXPECT_EQ(large.into(damage), (Rows{0, 6}));
    EXPECT_EQ(wide.into(damage), (Rows{0, 4}));
    EXPECT_EQ(wide.into(damage), std::nullopt);
    damage.reset();
    EXPECT_EQ(wide.into(damage), (Rows{0, 4}));
}

}  // namespace
