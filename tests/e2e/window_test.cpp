// The window of the real executable: how it appears, its size and place, its minimum size,
// and how closing it ends the process.
#include <fstream>

#include "edition_fixture.h"
#include "session_bus.h"

namespace e2e {
namespace {

using WindowTest = EditionTest;

TEST_F(WindowTest, AppearsPreparedAndCentredOnlyWithItsFirstFrameThenLoadsHome) {
    // The home page is held back, so the progress bar is still there when the window appears.
    auto& site = startSite({"/=2500"});
    auto& app = startApp();
    auto window = app.findWindow(kStartLimit);
    ASSERT_TRUE(window) << "no window titled Veltrin Delivery";
    bool hiddenAtFirst = !app.geometry(*window).viewable;
    Geometry g = shownWindow(*window);
    auto first = paintedWindow(g, "first_frame");
    ASSERT_TRUE(first.valid());

    EXPECT_TRUE(hiddenAtFirst) << "the window was visible before the engine had drawn";
    // Prepared before it was shown: 1280 x 820, centred in the 1920 x 1080 screen.
    EXPECT_EQ(g.width, 1280);
    EXPECT_EQ(g.height, 820);
    EXPECT_EQ(g.x, (1920 - 1280) / 2);
    EXPECT_EQ(g.y, (1080 - 820) / 2);
    EXPECT_NE(app.property(*window, "WM_NAME").find("\"Veltrin Delivery\""), std::string::npos);
    // The first frame on screen is the application's: the toolbar across the top and the
    // progress bar under it while the home page is on its way.
    int toolbarArea = 600 * 40;
    EXPECT_GT(first.count(g.x + 300, g.y + 7, 600, 40, kToolbarTeal), toolbarArea * 9 / 10) << first.path();
    int bar = first.count(g.x, g.y + kContentTop + 1, g.width, 2, kProgressIndicator) +
              first.count(g.x, g.y + kContentTop + 1, g.width, 2, kProgressTrack);
    EXPECT_GT(bar, g.width) << "no progress bar under the toolbar: " << first.path();

    waitForHome();
    EXPECT_GE(site.count("GET / "), 1);
    ASSERT_TRUE(waitUntil(
        [&] {
            auto shot = Screenshot::take("home_loaded");
            return shot.count(g.x, g.y + kContentTop + 1, g.width, 2, kProgressIndicator) == 0 &&
                   shot.count(g.x, g.y + kContentTop + 1, g.width, 2, kProgressTrack) == 0;
        },
        5000ms, 200ms))
        << "the progress bar stayed after the page had loaded";
}

TEST_F(WindowTest, CannotBeMadeSmallerThanItsMinimumSize) {
    startAtHome();
    ASSERT_FALSE(HasFailure());
    auto& app = *app_;
    EXPECT_NE(app.property(window_, "WM_NORMAL_HINTS").find("minimum size: 1024 by 720"), std::string::npos);

    run("xdotool windowsize " + std::to_string(window_) + " 600 400");
    Geometry g;
    bool settled = waitUntil(
        [&] {
            g = app.geometry(window_);
            return g.width == 1024 && g.height == 720;
        },
        5000ms, 100ms);
    EXPECT_TRUE(settled) << "after shrinking to 600 x 400 the window is " << g.width << " x " << g.height;
}

TEST_F(WindowTest, ASecondStartOfTheSameProfileShowsTheFirstWindowAndEnds) {
    SessionBus bus(work_);
    const std::map<std::string, std::string> env{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
    startSite();
    openApp(env);
    ASSERT_FALSE(HasFailure());
    waitForHome();
    // Started again: the second start hands over and ends at once, with no second window or page
    // load. (Bringing the first window forward needs a window manager, which this display lacks.)
    App second(work_, siteAddress() + "/", env);
    auto code = second.process().waitFor(20000ms);
    ASSERT_TRUE(code) << "the second start did not end";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(app_->process().running());
    EXPECT_EQ(run("xdotool search --name '^Veltrin Delivery$' | wc -l"), "1\n");
    EXPECT_EQ(site_->count("GET /beacon?loaded=home"), 1);
}

TEST_F(WindowTest, ClosingEndsWithExitCodeZeroAndLeavesNoWebProcess) {
    startAtHome();
    ASSERT_FALSE(HasFailure());
    auto& app = *app_;
    auto children = app.children();
    ASSERT_FALSE(children.empty()) << "the web view runs no process of its own";

    closeWindow(window_);
    auto code = app.process().waitFor(15000ms);
    ASSERT_TRUE(code) << "the process did not end after its window was closed";
    EXPECT_EQ(*code, 0);
    for (pid_t child : children)
        EXPECT_TRUE(waitUntil([&] { return !processExists(child); }, 5000ms)) << "process " << child << " is left";
}

TEST_F(WindowTest, WithoutItsApplicationLibraryNothingIsShownAndTheExitCodeIsOne) {
    // A copy of the build whose data directory lacks app.so: the engine cannot start.
    namespace fs = std::filesystem;
    fs::path bundle(VELTRIN_E2E_BUNDLE_DIR), broken = work_ / "broken";
    fs::create_directories(broken / "data");
    for (auto& entry : fs::directory_iterator(bundle))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), broken / entry.path().filename());
    fs::create_directory_symlink(bundle / "data/engine_assets", broken / "data/engine_assets");
    Process app({(broken / "veltrin_delivery_app").string()}, {{"HOME", work_.string()}}, work_ / "broken.out");
    auto code = app.waitFor(15000ms);
    ASSERT_TRUE(code) << "the process went on without its application library";
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(run("xdotool search --onlyvisible --name '^Veltrin Delivery$' 2>/dev/null"), "");
}

TEST_F(WindowTest, TitleBarFollowsTheDesktopsLightOrDarkPreference) {
    // The desktop's preference as GNOME keeps it, in a settings file the test controls.
    auto settings = work_ / "home/.config/glib-2.0/settings";
    std::filesystem::create_directories(settings);
    auto prefer = [&](const std::string& scheme) {
        std::ofstream(settings / "keyfile") << "[org/gnome/desktop/interface]\ncolor-scheme='" << scheme << "'\n";
    };
    prefer("prefer-dark");
    startSite();
    auto& app = startApp({{"GSETTINGS_BACKEND", "keyfile"}});
    auto window = app.findWindow(kStartLimit);
    ASSERT_TRUE(window);
    shownWindow(*window);
    auto variant = [&] { return app.property(*window, "_GTK_THEME_VARIANT"); };
    EXPECT_TRUE(waitUntil([&] { return variant().find("\"dark\"") != std::string::npos; }, 20000ms)) << variant();

    prefer("default");
    // The change reaches the window through the file monitor and the application's main loop,
    // which is still busy with the page on a loaded machine: a deadline, not a timing.
    EXPECT_TRUE(waitUntil([&] { return variant().find("\"light\"") != std::string::npos; }, 20000ms))
        << "the title bar did not follow a change of preference: " << variant();
}

}  // namespace
}  // namespace e2e
