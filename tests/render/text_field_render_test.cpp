// Frames of the text field in its states: empty with its hint, focused with the caret, a
// selection, a composition, long text scrolled to the caret, right-to-left text.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/material/color_scheme.h"
#include "text_field_fixture.h"

using namespace veltrin;

namespace {

// Adds pixel counting to the shared field fixture. The tests compare what is drawn with the
// scheme's own colours, so a changed scheme needs no change here.
struct TextFieldFrames : testkit::TextFieldFrame {
    const material::ColorScheme& colors = material::lightScheme();
    Rect field() { return line().globalRect(); }
    // The field's box: the line plus its padding.
    Rect box() {
        Rect r = field();
        // The field is centred on y = 300, which is why the outline tests sample row 300: it
        // crosses the left edge far from the corners.
        return {r.x - material::TextField::kHorizontalPadding, 300 - material::TextField::kHeight / 2,
                r.width + 2 * material::TextField::kHorizontalPadding, material::TextField::kHeight};
    }
    // Steps one pixel at a time from the rectangle's own origin; the right and bottom edges are
    // left out, so an empty rectangle counts 0.
    int count(const Rect& r, const std::function<bool(std::uint32_t)>& match) {
        int n = 0;
        for (double y = r.y; y < r.bottom(); ++y)
            for (double x = r.x; x < r.right(); ++x) n += match(backend.pixel(x, y)) ? 1 : 0;
        return n;
    }
    // Whatever is not exactly the surface colour counts as ink, blended letter edges, caret and
    // selection tint included.
    int inked(const Rect& r) {
        return count(r, [&](std::uint32_t p) { return p != colors.surface; });
    }
    void save(const std::string& name) {
        std::filesystem::create_directories(VELTRIN_TEST_OUTPUT_DIR);
        backend.writePng(std::string(VELTRIN_TEST_OUTPUT_DIR) + "/text_field_" + name + ".png");
    }
};

}  // namespace

TEST_F(TextFieldFrames, EmptyFieldShowsItsHintInsideAThinOutline) {
    showField("Find in page");
    save("empty");
    const Rect b = box();
    // Half-pixel offsets hit the middle of the first and second columns: the first is outline and
    // the second already surface, so the line is 1 wide. In the focused test both columns are
    // primary, so it is 2 wide.
    EXPECT_EQ(backend.pixel(b.x + 0.5, 300), colors.outline);
    EXPECT_EQ(backend.pixel(b.x + 1.5, 300), colors.surface);
    EXPECT_GT(inked(field()), 50);
    // No hint, nothing inside.
    showField("");
    EXPECT_EQ(inked(field()), 0);
}

TEST_F(TextFieldFrames, FocusedFieldHasAPrimaryOutlineAndACaret) {
    controller->setText("abc");
    showField();
    focus->requestFocus();
    draw();
    save("focused");
    const Rect b = box();
    EXPECT_EQ(backend.pixel(b.x + 0.5, 300), colors.primary);
    EXPECT_EQ(backend.pixel(b.x + 1.5, 300), colors.primary);
    const double caret = at(3).x;
    // A strip 3 wide around the caret's place after the third letter allows for rounding to whole
    // pixels.
    EXPECT_TRUE(testkit::anyPixel(backend, Rect{caret - 1.5, 295, 3, 10}, colors.primary));
    // Dropped first, so that taking the focus away below does not call the handler.
    focus->onFocusChange = nullptr;
    view.requestFocus(nullptr);
    draw();
    EXPECT_FALSE(testkit::anyPixel(backend, Rect{caret - 1.5, 295, 3, 10}, colors.primary));
}

TEST_F(TextFieldFrames, SelectionIsHighlighted) {
    controller->setText("select me");
    showField();
    // Counted before selecting, over the same area, so the letters weigh equally in both counts
    // and the difference comes from the tint.
    const int plain = count(field(), [&](std::uint32_t p) { return p == colors.surface; });
    controller->selectAll();
    draw();
    save("selection");
    const int after = count(field(), [&](std::uint32_t p) { return p == colors.surface; });
    // The whole text's box is tinted: far fewer bare pixels.
    EXPECT_LT(after, plain - 400);
}

TEST_F(TextFieldFrames, CompositionIsUnderlined) {
    controller->setText("ab");
    showField();
    focus->requestFocus();
    draw();
    const Rect r = field();
    // Starts 2 past the end of "ab" and is 30 wide: bare now, and the place where the composed
    // letters will appear.
    const Rect underline{at(2).x + 2, r.y, 30, r.height};
    const int before = inked(underline);
    // The flag marks the text as still being composed; the later call with false commits its
    // replacement.
    view.textInput({"xyz", true});
    draw();
    save("composing");
    // One pixel is left off at both ends, where the line's edge may be blended.
    const Rect composed{at(2).x + 1, r.y, at(5).x - at(2).x - 2, r.height};
    // The underline runs under the composed letters, with none after them.
    int bottomRows = 0;
    for (double x = composed.x; x < composed.right(); ++x) {
        bool marked = false;
        // A column counts once if any of its bottom 6 rows is marked, so the exact height and
        // thickness of the underline do not matter.
        for (double y = r.bottom() - 6; y < r.bottom(); ++y) marked = marked || backend.pixel(x, y) != colors.surface;
        bottomRows += marked ? 1 : 0;
    }
    EXPECT_GE(bottomRows, static_cast<int>(composed.width) - 1);
    EXPECT_GT(inked(underline), before);
    // Capitals have no descenders, so after the commit a marked pixel near the bottom could only
    // be a leftover underline; the "y" of "xyz" would reach down there.
    view.textInput({"XYZ", false});
    draw();
    bottomRows = 0;
    for (double x = composed.x; x < composed.right(); ++x)
        bottomRows += backend.pixel(x, r.bottom() - 2) != colors.surface ? 1 : 0;
    EXPECT_EQ(bottomRows, 0);
}

TEST_F(TextFieldFrames, LongTextScrollsToKeepTheCaretInView) {
    std::string text;
    // "word0 " to "word11 " make 74 characters, too long for the field.
    for (int i = 0; i < 12; ++i) text += "word" + std::to_string(i) + " ";
    controller->setText(text);
    showField();
    focus->requestFocus();
    draw();
    save("scrolled");
    EXPECT_GT(EditableLine::scrollOf(line()), 0);
    auto caret = view.textInputCaret();
    ASSERT_TRUE(caret);
    EXPECT_LE(caret->right(), field().right());
    EXPECT_TRUE(testkit::anyPixel(backend, Rect{caret->x - 1, caret->y, 3, caret->height}, colors.primary));
    key("Home");
    // Going back to the start must undo the scroll fully, not just bring the caret inside the
    // edge.
    EXPECT_EQ(EditableLine::scrollOf(line()), 0);
    EXPECT_NEAR(view.textInputCaret()->x, field().x, 1.5);
}

TEST_F(TextFieldFrames, RightToLeftTextStartsAtTheRightOfItsRun) {
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    controller->setText(hebrew);
    showField();
    focus->requestFocus();
    draw();
    save("right_to_left");
    // The caret is still at the end of the text here, since setting the text leaves it there.
    const double end = view.textInputCaret()->x;
    key("Home");
    const double start = view.textInputCaret()->x;
    EXPECT_GT(start, end);
    // Shift+Right (forward in the text) selects the first letter, at the run's right end.
    key("ArrowRight", true);
    // Offsets count UTF-8 bytes: each letter here takes two, so one step forward goes from 0 to 2.
    EXPECT_EQ(controller->selection(), (TextSelection{0, 2}));
    EXPECT_LT(view.textInputCaret()->x, start);
}
