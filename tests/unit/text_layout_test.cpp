// Hit testing of shaped text, as an editable line uses it: carets, clicks and selection spans,
// in both directions of writing.
#include <gtest/gtest.h>

#include <string>

#include "cairo/pango_text.h"
#include "engine/headless.h"

using namespace veltrin;

namespace {

struct TextLayoutHitTest : ::testing::Test {
    HeadlessBackend backend{VELTRIN_FONTS_DIR};
    std::unique_ptr<TextLayout> line(const std::string& text) {
        return backend.textSystem().layout(text, TextStyle{}, kInfinity, TextAlign::start);
    }
};

// Hebrew "shalom" (two bytes a letter), then Latin.
const std::string kHebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";

}  // namespace

TEST_F(TextLayoutHitTest, CaretsOfLeftToRightTextGrowAndClicksFindThemBack) {
    auto layout = line("Hello, world");
    EXPECT_EQ(layout->caretX(0), 0);
    EXPECT_NEAR(layout->caretX(12), layout->size().width, 1);
    for (std::size_t i = 1; i <= 12; ++i) {
        EXPECT_GT(layout->caretX(i), layout->caretX(i - 1)) << i;
        // A click just beside a caret position finds it.
        EXPECT_EQ(layout->indexAtX(layout->caretX(i) - 0.5), i) << i;
    }
    EXPECT_EQ(layout->indexAtX(-20), 0u);
    EXPECT_EQ(layout->indexAtX(layout->size().width + 20), 12u);
}

// Letters of scripts the product font lacks are drawn with the fallback font, not as boxes.
TEST_F(TextLayoutHitTest, HebrewAndArabicLettersAllHaveGlyphs) {
    for (const std::string& text :
         {kHebrew, std::string("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"), "Invoice " + kHebrew + " 12"}) {
        auto layout = line(text);
        auto* shaped = dynamic_cast<PangoTextLayout*>(layout.get());
        ASSERT_NE(shaped, nullptr);
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(shaped->layout()), 0) << text;
    }
}

TEST_F(TextLayoutHitTest, RightToLeftTextRunsFromTheRight) {
    auto layout = line(kHebrew);
    const double start = layout->caretX(0), end = layout->caretX(kHebrew.size());
    EXPECT_GT(start, end);
    // The second letter is to the left of the first.
    EXPECT_LT(layout->caretX(2), start);
    // A click at the right edge is before the first letter; at the left edge after the last.
    EXPECT_EQ(layout->indexAtX(layout->size().width - 0.5), 0u);
    EXPECT_EQ(layout->indexAtX(0.5), kHebrew.size());
    // Clicks land on letter boundaries only.
    for (double x = 0; x < layout->size().width; x += 1) EXPECT_EQ(layout->indexAtX(x) % 2, 0u) << x;
}

TEST_F(TextLayoutHitTest, SelectionAcrossDirectionsMakesSeparateSpans) {
    const std::string text = "ab " + kHebrew + " cd";
    auto layout = line(text);
    // "ab" alone: one span from the left edge.
    auto latin = layout->rangeSpans(0, 2);
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(latin[0].from, 0);
    EXPECT_NEAR(latin[0].to, layout->caretX(2), 0.5);
    // "b" and the first Hebrew letter: apart on screen, since the letter shows at the right
    // end of its run.
    auto mixed = layout->rangeSpans(1, 5);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_LT(mixed[0].to, mixed[1].from);
    EXPECT_TRUE(layout->rangeSpans(3, 3).empty());
}
