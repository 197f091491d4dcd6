// The window's shortcut table as the web view is told it. Which presses do what, through the
// shell's own dispatch from either side, is tested with the shell (tests/render/shell_page_test.cpp).
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "shortcuts.h"

using namespace veltrin::app::internal;

namespace {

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
