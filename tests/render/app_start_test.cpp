// The application's start with the real library: window preparation through the plug-ins.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "app_harness.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::RecordedCall;

TEST(AppStart, PreparesTheWindowInOrderBeforeShowingIt) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& windows = app.fakes().windows;
    // With all three states set, each query in the list below is followed by the call that undoes
    // its state: setFullScreen, unmaximize, restore.
    windows.fullScreen = windows.maximized = windows.minimized = true;
    // The visible area is 40 shorter than the screen, so centring on the wrong one of the two
    // would show in the bounds.
    app.fakes().screens.displays = {{"1", {1920, 1080}, Offset{0, 0}, Size{1920, 1040}}};
    app.start();
    // The order is part of what is tested: size, position, minimum size and title are all set
    // before show, and focus comes last.
    std::vector<std::string> expected{"ensureInitialized",
                                      "waitUntilReadyToShow",
                                      "isFullScreen",
                                      "setFullScreen",
                                      "isMaximized",
                                      "unmaximize",
                                      "isMinimized",
                                      "restore",
                                      "setBounds",
                                      "getBounds",
                                      "setBounds",
                                      "setMinimumSize",
                                      "setTitle",
                                      "isMinimized",
                                      "show",
                                      "focus"};
    // The shell holds the window's close for itself as it starts; the rest is the window's setup.
    std::vector<std::string> setup;
    std::vector<RecordedCall> setupCalls;
    // Both lists grow together, so an index into the expected names also finds the recorded call
    // with its arguments.
    for (const auto& call : windows.calls)
        if (call.method != "setPreventClose") setupCalls.push_back(call), setup.push_back(call.method);
    EXPECT_EQ(setup, expected);
    // The difference is the number of setPreventClose calls left out above; none at all fails as
    // well as two.
    EXPECT_EQ(windows.calls.size() - setupCalls.size(), 1u) << "the close is held more than once";
    EXPECT_EQ(app.fakes().screens.calls,
              (std::vector<std::string>{"getPrimaryDisplay", "getAllDisplays", "getCursorScreenPoint"}));
    // The first setBounds carries the size only, the second the position only.
    ASSERT_EQ(setupCalls.size(), expected.size());
    // Counting from 0 in the expected list, 8 and 10 are the two setBounds calls with getBounds
    // between them. A step added before them shifts these numbers, and the 14 for show below.
    EXPECT_TRUE(setupCalls[8].arguments.contains("width"));
    EXPECT_FALSE(setupCalls[8].arguments.contains("x"));
    EXPECT_TRUE(setupCalls[10].arguments.contains("x"));
    EXPECT_FALSE(setupCalls[10].arguments.contains("width"));
    // Centred in the visible area: (1920 - 1280) / 2 = 320 and (1040 - 820) / 2 = 110. The full
    // screen height would give 130.
    EXPECT_EQ(windows.bounds, (Rect{320, 110, 1280, 820}));
    EXPECT_EQ(windows.minimumSize, (Size{1024, 720}));
    EXPECT_EQ(windows.title, "Veltrin Delivery");
    EXPECT_TRUE(windows.visible);
    EXPECT_TRUE(windows.focused);
    EXPECT_FALSE(windows.fullScreen || windows.maximized || windows.minimized);
    EXPECT_EQ(setupCalls[14].arguments.at("activate"), true);
    EXPECT_NE(testkit::findText(app.view(), "Veltrin Delivery"), nullptr) << "the root application runs";
}

// On a screen whose visible area is smaller than the minimum size the minimum is that area, so
// the window (its notices included) fits; larger screens keep the usual minimum.
TEST(AppStart, TheMinimumSizeNeverExceedsTheVisibleArea) {
    // Width and height are limited separately: 1280x680 lowers only the height, to 1024x680, while
    // 800x570 lowers both.
    const struct {
        Size screen, visible;
        Size minimum;
    } cases[] = {
        {{1280, 720}, {1280, 680}, {1024, 680}},
        {{1024, 600}, {1024, 560}, {1024, 560}},
        {{800, 600}, {800, 570}, {800, 570}},
        {{1920, 1080}, {1920, 1040}, {1024, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.visible.width) + "x" + std::to_string(c.visible.height));
        // A new application for each case, so no minimum size is left over from the one before.
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.fakes().screens.displays = {{"1", c.screen, Offset{0, 0}, c.visible}};
        app.start();
        EXPECT_EQ(app.fakes().windows.minimumSize, c.minimum);
    }
}

TEST(AppStart, CentresOnTheDisplayUnderTheCursor) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.fakes().screens.displays = {{"1", {1920, 1080}, Offset{0, 0}, Size{1920, 1040}},
                                    {"2", {2560, 1440}, Offset{1920, 40}, Size{2560, 1400}}};
    // x = 2500 is past the first display's right edge at 1920 and inside the second, which runs to
    // 4480.
    app.fakes().screens.cursor = {2500, 600};
    app.start();
    // The visible area's own corner has to be added: x is 1920 + 1280 - 640 = 2560 and y is 40 +
    // 700 - 410 = 330.
    EXPECT_EQ(app.fakes().windows.bounds, (Rect{1920 + 1280 - 640, 40 + (700 - 410), 1280, 820}));
}

TEST(AppStart, AFailingWindowManagerStillStartsTheApplication) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    // getBounds comes after the first setBounds, so the start fails in the middle of the window's
    // setup.
    app.fakes().windows.failing = "getBounds";
    std::vector<std::string> reported;
    // The sink holds a reference to the local list, so it must be taken down before the list goes
    // out of scope.
    setUnhandledErrorSink([&](std::exception_ptr e) { reported.push_back(describeError(e)); });
    app.start();
    setUnhandledErrorSink(nullptr);
    EXPECT_NE(testkit::findText(app.view(), "Veltrin Delivery"), nullptr);
    // The failure is reported exactly once: neither swallowed nor repeated by later steps.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "getBounds failed");
}

TEST(AppStart, MissingUrlLauncherPrintsOneLineAndGoesOn) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    // A null handler takes the plug-in off its channel; this has to happen before start.
    app.engine().engine().registry().setMethodHandler("veltrin/url_launcher", nullptr);
    std::ostringstream captured;
    // cout writes into the local buffer only during start. The old buffer must be put back before
    // the local one is destroyed, or later output would go through a dangling pointer.
    auto* old = std::cout.rdbuf(captured.rdbuf());
    app.start();
    std::cout.rdbuf(old);
    const std::string out = captured.str();
    // Counting line ends also shows that nothing else was printed to cout on a whole line during
    // the start.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("url_launcher"), std::string::npos) << out;
    EXPECT_NE(testkit::findText(app.view(), "Veltrin Delivery"), nullptr);
}
