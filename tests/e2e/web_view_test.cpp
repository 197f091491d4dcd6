// The web view inside the real executable: input reaches the page, the toolbar drives it,
// pop-ups stay shut, and a web view that cannot start gives way to the error view.
#include "edition_fixture.h"

namespace e2e {
namespace {

using WebViewTest = AtHomeTest;
using WebViewStartTest = EditionTest;

// Blocks of the test site's home page (tests/e2e/site/index.html), from the content's top.
constexpr int kNextLinkY = 100;
constexpr int kPopupButtonY = 320;
constexpr int kTextFieldY = 500;

TEST_F(WebViewTest, PointerClicksOnBackAndRefreshReachTheWebView) {
    auto& site = *site_;

    clickInPage(g_, kNextLinkY);
    ASSERT_TRUE(site.waitFor("GET /second.html", 1, 10000ms)) << "a click in the page did not follow its link";
    ASSERT_TRUE(site.waitFor("GET /beacon?loaded=second", 1, 10000ms));
    int homeRequests = site.count("GET / ");

    click(g_.x + kBackX, g_.y + kToolbarMiddle);
    EXPECT_TRUE(site.waitFor("GET /beacon?shown=home", 2, 10000ms)) << "Back did not return to the home page";

    click(g_.x + kRefreshX, g_.y + kToolbarMiddle);
    EXPECT_TRUE(site.waitFor("GET / ", homeRequests + 1, 10000ms)) << "Refresh did not load the page again";
    waitForHome(2);
    EXPECT_EQ(site.count("GET /second.html"), 1) << "Refresh reloaded the wrong page";
}

TEST_F(WebViewTest, KeyboardInputReachesThePage) {
    auto& site = *site_;

    clickInPage(g_, kTextFieldY);
    ASSERT_TRUE(site.waitFor("GET /beacon?focus=q", 1, 10000ms)) << "the click did not focus the page's text field";
    run("xdotool type --delay 40 'parcel 42'");
    run("xdotool key Return");
    EXPECT_TRUE(site.waitFor("GET /typed.html?q=parcel+42", 1, 10000ms)) << "typed text did not reach the page's form";
}

TEST_F(WebViewTest, WindowOpenOpensNoWindowButOffersToOpenItHere) {
    auto& site = *site_;
    std::string visibleBefore = run("xdotool search --onlyvisible --name '' 2>/dev/null");

    clickInPage(g_, kPopupButtonY);
    ASSERT_TRUE(site.waitFor("GET /beacon?popup=", 1, 10000ms)) << "the page's button was not pressed";
    // Nothing announces a pop-up that is not made: its page is given the time a load takes.
    EXPECT_FALSE(site.waitFor("GET /popup.html", 1, 1000ms)) << "the pop-up's page was loaded";
    EXPECT_EQ(site.count("GET /beacon?popup=refused"), 1) << "window.open returned a window";
    EXPECT_EQ(run("xdotool search --onlyvisible --name '' 2>/dev/null"), visibleBefore) << "a new window appeared";

    // Never in silence: a bar above the page offers it, and its first button opens it here.
    ASSERT_TRUE(waitForNotice("This page wanted to open a new window.")) << testing::PrintToString(notices());
    ASSERT_NO_FATAL_FAILURE(pressFirstBarButton(g_, "new_window_bar"));
    EXPECT_TRUE(site.waitFor("GET /popup.html", 1, 10000ms)) << "Open here did not load the pop-up's page";
    run("xdotool key alt+Left");
    EXPECT_TRUE(site.waitFor("GET /beacon?shown=home", 2, 10000ms)) << "Back did not return to the page that asked";
}

TEST_F(WebViewTest, AFrameOfAnotherOriginCannotSaveAsTheHomePage) {
    auto& site = *site_;
    ASSERT_TRUE(site.waitFor("GET /beacon?foreign=", 1, 10000ms)) << "the foreign frame did not load";
    auto downloads = work_ / "home/Downloads";
    // Saving from the home origin itself is what the download tests show. The frame's own post
    // is refused as it arrives, with a notice; its post through the parent never leaves it.
    EXPECT_TRUE(waitForNotice("Download refused: " + siteAddress("localhost") + " "))
        << testing::PrintToString(notices());
    EXPECT_FALSE(std::filesystem::exists(downloads / "from-foreign-frame.txt"));
    EXPECT_FALSE(std::filesystem::exists(downloads / "through-parent.txt"));
    EXPECT_EQ(site.count("GET /beacon?foreign=SecurityError"), 1) << "the frame reached its parent's entry point";
}

#ifdef VELTRIN_TEST_HOOKS
TEST_F(WebViewStartTest, ErrorViewWhenTheWebViewCannotStartAndRetryBringsItBack) {
    auto& site = startSite();
    auto& app = startApp({{"VELTRIN_TEST_FAIL_WEB_VIEW_INITS", "1"}});
    auto window = app.findWindow(kStartLimit);
    ASSERT_TRUE(window);
    Geometry g = shownWindow(*window);
    ASSERT_TRUE(waitUntil([&] { return errorViewShown(g, "error_view"); }, 10000ms, 200ms))
        << "no error icon in the content area (screenshot error_view)";
    EXPECT_EQ(site.count("GET / "), 0) << "the failed web view loaded the home page";

    ASSERT_NO_FATAL_FAILURE(pressRetry(g));
    waitForHome();
    EXPECT_TRUE(waitUntil([&] { return !errorViewShown(g, "after_retry"); }, 5000ms, 200ms))
        << "the error view stayed after a successful retry";
}
#endif

}  // namespace
}  // namespace e2e
