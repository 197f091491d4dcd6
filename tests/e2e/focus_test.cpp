// Tab and Shift+Tab between the window's toolbar and the page in the real executable, with real
// key presses; the test site's home page reports each element that gains the focus, and the
// page losing it.
#include "edition_fixture.h"

namespace e2e {
namespace {

using FocusTest = EditionTest;

constexpr int kToolbarGapX = 640;  // the toolbar between the name and the buttons

void key(const std::string& keys) { run("xdotool key --delay 80 " + keys); }

// The page's focus reports so far, oldest first: an element's id (or name), or "left" (which
// the page may report more than once in a row, as its window and document both lose focus).
std::vector<std::string> focusTrail(const Site& site) {
    static const std::string prefix = "GET /beacon?focus=";
    std::vector<std::string> trail;
    for (const auto& line : site.requests()) {
        if (line.rfind(prefix, 0) != 0) continue;
        auto entry = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
        if (trail.empty() || trail.back() != entry) trail.push_back(entry);
    }
    return trail;
}

// The trail once it has at least `length` entries (or what it has after a while).
std::vector<std::string> trailOf(const Site& site, std::size_t length) {
    std::vector<std::string> trail;
    waitUntil(
        [&] {
            trail = focusTrail(site);
            return trail.size() >= length;
        },
        5000ms);
    return trail;
}

// Presses Enter on the toolbar control that has the focus, which must be Refresh: the page
// loads again.
void expectRefreshPressed(const Site& site, const std::string& how) {
    int loads = site.count("GET /beacon?loaded=home");
    key("Return");
    EXPECT_TRUE(site.waitFor("GET /beacon?loaded=home", loads + 1, 10000ms))
        << how << " did not leave the focus on Refresh";
}

TEST_F(FocusTest, TabMovesFromTheToolbarIntoThePageAndBackOutBothWays) {
    Geometry g = startAtHome();
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    // The toolbar takes the keyboard, with none of its controls focused yet. No wait is needed
    // before the keys: the X server hands the click and the keys to the window in order, and
    // the window moves its focus while it handles the press.
    click(g.x + kToolbarGapX, g.y + kToolbarMiddle);

    // Back, Refresh, Open in browser: the page gets nothing yet. Past the toolbar's last
    // control: the page's first element.
    key("Tab Tab Tab");
    key("Tab");
    auto trail = trailOf(site, 1);
    ASSERT_FALSE(trail.empty()) << "Tab did not move the focus into the page";
    EXPECT_EQ(trail.front(), "next") << "Tab did not move the focus to the page's first element";

    // Shift+Tab from the page's first element: the toolbar's last control (Open in browser),
    // then Refresh. The page reports leaving after whatever it reported before: the whole trail
    // up to then shows that the first three Tabs gave the page nothing.
    key("shift+Tab");
    ASSERT_TRUE(waitUntil(
        [&] {
            trail = focusTrail(site);
            return !trail.empty() && trail.back() == "left";
        },
        5000ms))
        << "Shift+Tab did not take the focus out of the page: " << testing::PrintToString(trail);
    ASSERT_EQ(trail, std::vector<std::string>({"next", "left"}))
        << "the page took the focus before the toolbar's last control, or kept it";
    key("shift+Tab");
    expectRefreshPressed(site, "Shift+Tab from the page's first element and one more");
    ASSERT_FALSE(HasFailure());

    // Forward again, through the whole page: Open in browser, the page's first element, on to
    // its last, and past it the toolbar's first control (Back), then Refresh.
    std::size_t before = focusTrail(site).size();
    key("Tab Tab");
    trail = trailOf(site, before + 1);
    ASSERT_GT(trail.size(), before);
    EXPECT_EQ(trail[before], "next") << "Tab did not move the focus into the page again";
    for (int presses = 0; presses < 12 && focusTrail(site).back() != "left"; ++presses) {
        std::size_t length = focusTrail(site).size();
        key("Tab");
        trailOf(site, length + 1);
    }
    trail = focusTrail(site);
    ASSERT_EQ(trail.back(), "left") << "Tab never took the focus out of the page";
    EXPECT_EQ(trail[trail.size() - 2], "schemes") << "the focus left the page before its last element";
    key("Tab");
    expectRefreshPressed(site, "Tab past the page's last element and one more");
}

}  // namespace
}  // namespace e2e
