// The window's shortcut table: which presses do what, and which do nothing.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "shortcuts.h"

using namespace veltrin::app::internal;

namespace {

// There is no field for Shift, because it already shows in the key: Shift and = arrive as "+". An
// empty expected action means the press is left to the page.
struct Press {
    const char* key;
    bool control;
    bool alt;
    std::optional<ShortcutAction> expected;
};

TEST(ShortcutTable, EachPressHasItsAction) {
    // Control makes no difference to F5, so it is listed both ways, while r reloads only with
    // Control; the next test has the plain r.
    const Press presses[] = {
        {"F5", false, false, ShortcutAction::reload},        {"F5", true, false, ShortcutAction::reload},
        {"r", true, false, ShortcutAction::reload},          {"ArrowLeft", false, true, ShortcutAction::back},
        {"BrowserBack", false, false, ShortcutAction::back},  // the mouse's back button
        {"Home", false, true, ShortcutAction::home},         {"=", true, false, ShortcutAction::zoomIn},
        {"+", true, false, ShortcutAction::zoomIn},        // Shift+= and the keypad's +
        {"ZoomIn", false, false, ShortcutAction::zoomIn},  // Ctrl and the wheel
        {"-", true, false, ShortcutAction::zoomOut},         {"ZoomOut", false, false, ShortcutAction::zoomOut},
        {"0", true, false, ShortcutAction::zoomReset},       {"p", true, false, ShortcutAction::print},
    };
    for (const auto& press : presses)
        EXPECT_EQ(shortcutFor(press.key, press.control, press.alt), press.expected)
            << press.key << " control=" << press.control << " alt=" << press.alt;
}

TEST(ShortcutTable, PressesThatBelongToThePageAreNoShortcut) {
    // Modifiers must match exactly, not merely include the ones needed: Control+p prints, but
    // Control+Alt+p does nothing. An empty key must match no entry either.
    const Press presses[] = {
        {"r", false, false, std::nullopt},          // typing an r
        {"ArrowLeft", false, false, std::nullopt},  // moving the caret
        {"ArrowLeft", true, false, std::nullopt},   // a word to the left
        {"Home", false, false, std::nullopt},       // start of the line
        {"0", false, false, std::nullopt},         {"p", false, false, std::nullopt},
        {"p", true, true, std::nullopt},  // Alt makes it another chord
        {"", false, false, std::nullopt},
    };
    for (const auto& press : presses)
        EXPECT_EQ(shortcutFor(press.key, press.control, press.alt), press.expected)
            << press.key << " control=" << press.control << " alt=" << press.alt;
}

TEST(ShortcutTable, TheWebViewIsGivenEveryChordOnceAndNoneDecidesTwice) {
    auto chords = shortcutChords();
    // Equal sizes mean that no table entry is lost or doubled on its way to the web view.
    EXPECT_EQ(chords.size(), shortcutTable().size());
    std::set<std::tuple<std::string, bool, bool>> seen;
    for (const auto& chord : chords) {
        // insert() gives false for a key and modifiers already seen. The whole triple counts, so
        // F5 with and without Control are two chords, but a second plain F5 would fail, as one of
        // the two actions could never be reached.
        EXPECT_TRUE(seen.insert({chord.key, chord.control, chord.alt}).second) << "two entries for " << chord.key;
        EXPECT_FALSE(chord.key.empty());
    }
}

}  // namespace
