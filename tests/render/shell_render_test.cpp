// Frames of the real application library, headless, with fake plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app_harness.h"
#include "engine/material/material.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::FakeWebView;

namespace {

// Colours are written alpha first, FF being opaque. Most tests compare them with exact equality,
// so a sampled point has to lie inside a flat area, away from the blended edges of text and icons.
constexpr std::uint32_t kToolbarTeal = 0xFF002F32;
constexpr std::uint32_t kIndicator = 0xFF00A89D;
constexpr std::uint32_t kTrack = 0xFFE6EEF9;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Making the directory first lets a test run on its own in a fresh build tree; a directory that
// already exists is no error. The image is only for looking at: no test here reads it back, and a
// later run overwrites it.
void saveFrame(AppHarness& app, const std::string& name) {
    std::filesystem::create_directories(VELTRIN_TEST_OUTPUT_DIR);
    app.backend().writePng(std::string(VELTRIN_TEST_OUTPUT_DIR) + "/" + name + ".png");
}

bool progressBarShown(AppHarness& app) {
    // The bar lies right under the 54-high toolbar; its track or indicator colour fills it.
    Rect bar{0, 55, app.view().size().width, 2};
    // Rows 55 and 56 are the middle of the bar's rows 54 to 57, so a blended edge does not matter.
    // Either colour is enough, which keeps the answer the same wherever the moving indicator
    // stands.
    return testkit::anyPixel(app.backend(), bar, kTrack, 4) || testkit::anyPixel(app.backend(), bar, kIndicator, 4);
}

}  // namespace

// In wait mode the fake keeps the reply to "initialize", and nothing here releases it, so the
// application stays in its starting state for the whole test.
TEST(ShellFrames, FirstFrameShowsToolbarProgressBarAndSpinner) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    // The mode has to be set before start(), because "initialize" is already asked for while
    // start() runs.
    app.fakes().webView.mode = FakeWebView::Mode::wait;
    app.start();
    app.engine().advance(Milliseconds(300));
    saveFrame(app, "starting");

    EXPECT_EQ(app.backend().pixel(300, 10), kToolbarTeal);
    // Row 53 is the last row of the 54-high toolbar, so this sample fails if the toolbar becomes
    // shorter.
    EXPECT_EQ(app.backend().pixel(300, 53), kToolbarTeal);
    EXPECT_TRUE(progressBarShown(app));
    // The spinner is told from other custom-painted elements by its preferred width alone; another
    // painter of the same width would be counted too.
    auto spinners = testkit::findAll<CustomPaint>(
        app.view(), [](const CustomPaint& p) { return p.preferred.width == material::kCircularIndicatorSize; });
    // An assertion rather than an expectation, since the next line reads element 0.
    ASSERT_EQ(spinners.size(), 1u);
    Rect spinner = spinners[0]->globalRect();
    // While starting, the content begins at 58: 54 for the toolbar and 4 for the bar. Its centre
    // is (640, 58 + 762 / 2) = (640, 439).
    Rect content{0, 58, 1280, 820 - 58};
    EXPECT_NEAR(spinner.center().x, content.center().x, 1);
    EXPECT_NEAR(spinner.center().y, content.center().y, 1);
    // The spinner is painted in the theme's primary colour, not left blank.
    EXPECT_TRUE(testkit::anyPixel(app.backend(), spinner, material::lightScheme().primary));
    // No web view is shown while starting.
    for (auto& [id, rect] : app.backend().platformViews()) EXPECT_FALSE(rect.has_value());
}

// Walks one running application through a series of states, so each step also checks that nothing
// of the step before is left behind.
TEST(ShellFrames, ProgressBarFollowsLoadingStates) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    auto& web = app.fakes().webView;
    ASSERT_TRUE(progressBarShown(app)) << "loading is assumed until the web view says otherwise";

    // "loading" comes after "navigationCompleted" and again after "none", so the bar must return
    // from both hidden states and not just show once.
    struct Step {
        const char* state;
        bool shown;
    } steps[] = {{"navigationCompleted", false},
                 {"loading", true},
                 {"none", false},
                 {"loading", true},
                 {"navigationCompleted", false}};
    for (const auto& step : steps) {
        web.sendLoadingState(step.state);
        // The event only reaches the frame once the loop has run; without the pump the pixels read
        // would be those of the step before.
        app.engine().pump();
        EXPECT_EQ(progressBarShown(app), step.shown) << step.state;
        // The bar takes its 4 pixels from the content area, never from the toolbar.
        EXPECT_EQ(app.backend().pixel(300, 53), kToolbarTeal);
    }
}

// The home page is asked for while the window is still being prepared (here it is slow to be
// ready), before the screen is built; what the page tells meanwhile reaches the screen once it
// is there: a page that loaded before the screen existed shows as loaded, with no progress bar.
TEST(ShellFrames, TheHomePageIsAskedForBeforeTheWindowIsReadyAndTheScreenHearsWhatCameMeanwhile) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    // Set before start(): the fake looks at this flag at the moment "waitUntilReadyToShow"
    // arrives, and keeps the reply only if it is already on.
    app.fakes().windows.holdReadyToShow = true;
    app.start();
    auto& web = app.fakes().webView;
    // A copy of the calls made so far. The same list is taken again at the end, to tell what was
    // asked before the window was ready from what the whole run asked.
    const std::vector<std::string> asked = web.methods();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "create");
    EXPECT_NE(std::find(asked.begin(), asked.end(), "loadUrl"), asked.end()) << "the home page waits for the window";
    // The wait being the last window call shows that the application is really held there and has
    // not gone on to size or show the window.
    EXPECT_EQ(app.fakes().windows.methods().back(), "waitUntilReadyToShow");
    EXPECT_EQ(testkit::findText(app.view(), "Veltrin Delivery"), nullptr) << "the screen is built before the window";

    // No screen exists to hear these states. The last one is what the screen must start from, so
    // "navigationCompleted" has to stay at the end.
    for (const char* state : {"loading", "committed", "navigationCompleted"})
        web.sendLoadingState(state, web.lastViewId);
    // Delivers the states while the window is still held. Releasing first would let the screen be
    // built in time to hear them itself, and the test would no longer cover the early case.
    app.engine().pump();
    app.fakes().windows.releaseReadyToShow();
    app.engine().pump();
    app.engine().advance(Milliseconds(300));
    // Needed before the check on the bar: a frame with no screen at all has no progress bar
    // either, and would pass.
    ASSERT_NE(testkit::findText(app.view(), "Veltrin Delivery"), nullptr);
    EXPECT_FALSE(progressBarShown(app)) << "the screen missed the page's loading states";
    EXPECT_EQ(web.viewsCreated, 1) << "the screen made a web view of its own";
    // Counted over the whole run, so a second "loadUrl" sent when the screen is built fails here.
    const std::vector<std::string> all = web.methods();
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string("loadUrl")), 1);
    // The page shows: its web view fills the content area.
    bool shown = false;
    // A view that exists but is not placed has an empty rectangle, so one filled rectangle is what
    // tells that the page shows.
    for (auto& [id, rect] : app.backend().platformViews()) shown = shown || rect.has_value();
    EXPECT_TRUE(shown);
}

// Checks the web view's rectangle in both layouts, with and without the progress bar, in the same
// running application.
TEST(ShellFrames, RunningShowsWebViewFillingTheContentArea) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    auto& web = app.fakes().webView;
    web.sendLoadingState("navigationCompleted");
    app.engine().pump();
    saveFrame(app, "running");

    // at() throws if the backend does not know the view; a known view that is hidden gives an
    // empty optional, which the next line catches before it is read.
    auto placed = app.backend().platformViews().at(web.lastViewId);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(*placed, (Rect{0, 54, 1280, 820 - 54}));
    // While a page loads the bar sits between the toolbar and the page.
    web.sendLoadingState("loading");
    app.engine().pump();
    // The top moves from 54 to 58 and the height shrinks from 766 to 762, so the bottom edge stays
    // at 820.
    EXPECT_EQ(*app.backend().platformViews().at(web.lastViewId), (Rect{0, 58, 1280, 820 - 58}));
    // The headless backend has no page to draw, so a point well inside the view shows the
    // placeholder colour instead.
    EXPECT_EQ(app.backend().pixel(640, 400), kPlatformViewPlaceholder.argb);
}

// Compares the full list of calls, so an added, missing, repeated or reordered call fails. The
// argument checks below index into the same list: a step put in the middle means renumbering them
// as well.
TEST(ShellFrames, StartSequenceRunsInOrderWithTheHomeAddress) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    auto& web = app.fakes().webView;
    std::vector<std::string> expected{
        "create", "initialize", "setBackgroundColor", "setPopupWindowPolicy", "addScriptToExecuteOnDocumentCreated",
        // The senders whose messages are read, the window's shortcut
        // keys, the saved zoom and permission answers, before the
        // page arrives.
        "setTrustedOrigins", "setShortcutKeys", "setZoomFactor", "setPermissionStates", "loadUrl"};
    EXPECT_EQ(web.methods(), expected);
    // Index 2 is "setBackgroundColor"; the value is opaque white.
    EXPECT_EQ(web.calls[2].arguments.at("argb"), 0xFFFFFFFFu);
    EXPECT_EQ(web.calls[3].arguments.at("policy"), "deny");
    const std::string script = web.calls[4].arguments.at("script");
    EXPECT_NE(script.find("window.NativeDownloads"), std::string::npos);
    EXPECT_NE(script.find("__TESSORAN_NATIVE_DOWNLOAD_BRIDGE__"), std::string::npos);
    std::string home = VELTRIN_HOME_URL;
    home = home.substr(0, home.find('/', home.find("//") + 2));
    EXPECT_EQ(web.calls[5].arguments.at("origins"), Json::array({home}));
    // The page is loaded from the full address, while the trusted origin above is only its scheme
    // and host.
    EXPECT_EQ(web.calls[9].arguments.at("url"), VELTRIN_HOME_URL);
}

// Starts the application with a web view that refuses to initialize. Each test chooses the message
// and the window size, so the harness is made in startFailing() and not in the constructor;
// calling any test step before it would find no application.
class FailedShell : public ::testing::Test {
protected:
    void startFailing(const std::string& message, Size size = {1280, 820}) {
        app = std::make_unique<AppHarness>(VELTRIN_BUNDLE_DIR, size);
        // Mode and message go in before start(), since the fake reads both when it answers
        // "initialize".
        app->fakes().webView.mode = FakeWebView::Mode::fail;
        app->fakes().webView.failure = message;
        app->start();
    }
    // Destroyed with the fixture after each test, which shuts that test's application down.
    std::unique_ptr<AppHarness> app;
};

// The text given to startFailing() travels as the error message of the "initialize" reply, and the
// screen must show it word for word beside its own heading.
TEST_F(FailedShell, ErrorViewShowsTheFailureWithoutProgressBar) {
    startFailing("The web view could not be created");
    saveFrame(*app, "failed");
    View& view = app->view();
    ASSERT_NE(testkit::findText(view, "Unable to load Veltrin Delivery"), nullptr);
    Element* message = testkit::findText(view, "The web view could not be created");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(testkit::findText(view, "Retry"), nullptr);
    ASSERT_EQ(testkit::findIcons(view, Icons::error_outline).size(), 1u);
    EXPECT_FALSE(progressBarShown(*app));
    EXPECT_TRUE(
        testkit::anyPixel(app->backend(), testkit::findIcons(view, Icons::error_outline)[0]->globalRect(), 0xFFF44336));
    // Centred horizontally and vertically in the content area under the toolbar.
    Rect content{0, 54, 1280, 820 - 54};
    // A column of minimum size is only as high as its children, so its centre tells where the
    // error view was put. One that filled the area would be centred whatever its contents did.
    auto column = testkit::findAll<Flex>(view, [](const Flex& f) { return f.mainAxisSize == MainAxisSize::min; });
    ASSERT_FALSE(column.empty());
    Rect box = column.front()->globalRect();
    EXPECT_NEAR(box.center().x, content.center().x, 1);
    EXPECT_NEAR(box.center().y, content.center().y, 1);
    // The buttons stay usable: the toolbar is still there.
    EXPECT_EQ(testkit::findAll<material::IconButton>(view).size(), 3u);
}

TEST_F(FailedShell, LongFailureTextWrapsWithinTheContentWidthWithCentredLines) {
    std::string longText;
    // Twelve sentences of 64 characters each, far more than one line holds. The short word added
    // after them is meant to leave a last line with room on both sides.
    for (int i = 0; i < 12; ++i) longText += "The runtime refused to start because its data folder is locked. ";
    longText += "Sorry.";
    startFailing(longText);
    saveFrame(*app, "failed-long");
    // The wrapped text is still one element, so it is found by its full string.
    Element* message = testkit::findText(app->view(), longText);
    ASSERT_NE(message, nullptr);
    Rect r = message->globalRect();
    EXPECT_LE(r.width, 472);
    EXPECT_GT(r.width, 400) << "a long text should use the width it has";
    EXPECT_GT(r.height, 60) << "the text wraps onto several lines";
    EXPECT_NEAR(r.center().x, 640, 1);
    // Centred lines: the ink of the last, short line is centred on the text's middle.
    double left = r.right(), right = r.x;
    // Scans only the bottom 16 rows less the last 2, to stay within the last line; rows of the
    // line above would widen the bounds to nearly the full text.
    for (int y = static_cast<int>(r.bottom()) - 16; y < r.bottom() - 2; ++y)
        for (int x = static_cast<int>(r.x); x < r.right(); ++x)
            if (app->backend().pixel(x, y) != kWhite) {
                left = std::min<double>(left, x);
                right = std::max<double>(right, x);
            }
    ASSERT_LT(left, right) << "no ink on the last line";
    // Makes the centring check mean something: a last line that filled the width would be centred
    // under any alignment.
    EXPECT_GT(left - r.x, 100) << "the last line is short";
    EXPECT_NEAR((left + right) / 2, r.center().x, 4);
    // The view stays centred vertically in the content area.
    auto column =
        testkit::findAll<Flex>(app->view(), [](const Flex& f) { return f.mainAxisSize == MainAxisSize::min; });
    EXPECT_NEAR(column.front()->globalRect().center().y, 54 + (820 - 54) / 2.0, 1);
}

// At 400 wide, an inset of 24 on both sides leaves 352, less than the 472 limit, so here the
// window and not the limit decides the width.
TEST_F(FailedShell, NarrowAreaTakesTheWholeWidthLessTheInset) {
    startFailing("Short failure text that still wraps in a narrow window, as the window is so narrow", {400, 700});
    saveFrame(*app, "failed-narrow");
    auto boxes = testkit::findAll<ConstrainedBox>(app->view());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LE(boxes[0]->globalRect().width, 400);
    EXPECT_NEAR(boxes[0]->globalRect().center().x, 200, 1);
    Element* message = testkit::findTextStartingWith(app->view(), "Short failure");
    ASSERT_NE(message, nullptr);
    // The text wraps to the area less the inset, not to the 472 a wide window allows.
    EXPECT_GE(message->globalRect().x, 24);
    EXPECT_LE(message->globalRect().right(), 400 - 24);
    // The lower bounds on width and height go together: the text must use most of the 352 it has
    // and still need more than one line.
    EXPECT_GT(message->globalRect().width, 300);
    EXPECT_GT(message->globalRect().height, 30);
}

TEST(ShellFrames, ToolbarAtMinimumWidthShowsEveryItem) {
    // Runs a narrow and a wide window, so that positions measured from the right edge are told
    // from fixed ones.
    for (double width : {1024.0, 1600.0}) {
        AppHarness app(VELTRIN_BUNDLE_DIR, {width, 720});
        app.start();
        View& view = app.view();
        auto logo = testkit::findAll<AssetImage>(view);
        ASSERT_EQ(logo.size(), 1u);
        Rect logoRect = logo[0]->globalRect();
        EXPECT_EQ(logoRect.x, 14);
        EXPECT_EQ(logoRect.height, 34);
        // 27 is half of the toolbar's 54, so the 34-high logo runs from 10 to 44.
        EXPECT_EQ(logoRect.center().y, 27);
        EXPECT_GT(logoRect.width, 0);
        Element* name = testkit::findText(view, "Veltrin Delivery");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->globalRect().x, logoRect.right() + 14);
        EXPECT_NEAR(name->globalRect().center().y, 27, 1);
        auto buttons = testkit::findAll<material::IconButton>(view);
        ASSERT_EQ(buttons.size(), 3u);
        // Together at the right end, 14 in from the edge, each 40 x 40.
        EXPECT_EQ(buttons[2]->globalRect().right(), width - 14);
        EXPECT_EQ(buttons[1]->globalRect().right(), buttons[2]->globalRect().x);
        EXPECT_EQ(buttons[0]->globalRect().right(), buttons[1]->globalRect().x);
        for (auto* b : buttons) EXPECT_EQ(b->globalRect().size(), (Size{40, 40}));
        // The title and the buttons are placed from opposite ends, so the narrow window is where
        // they would meet first.
        EXPECT_GT(buttons[0]->globalRect().x, name->globalRect().right());
        std::vector<std::string> tooltips;
        tooltips.reserve(buttons.size());
        for (auto* b : buttons) tooltips.push_back(static_cast<const material::IconButton&>(b->widget()).tooltip);
        // Ties the indices used above to the buttons' meaning, from left to right.
        EXPECT_EQ(tooltips, (std::vector<std::string>{"Back", "Refresh", "Open in browser"}));
        for (auto* b : buttons)
            EXPECT_TRUE(testkit::anyPixel(app.backend(), b->globalRect(), kWhite)) << "icons are white";
    }
}

TEST(ShellFrames, TooltipAppearsWhenThePointerRestsOnAButton) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    auto buttons = testkit::findAll<material::IconButton>(app.view());
    ASSERT_EQ(buttons.size(), 3u);
    Offset refresh = buttons[1]->globalRect().center();
    app.view().handlePointer({PointerEvent::Kind::move, refresh});
    app.engine().pump();
    // The tooltip's text is a property of the button all along; it is found as a text element only
    // while the tooltip is showing.
    EXPECT_EQ(testkit::findText(app.view(), "Refresh"), nullptr) << "not before the pointer has rested";
    // 50 milliseconds past the wait, so the check does not sit exactly on the moment the timer
    // fires.
    app.engine().advance(material::kTooltipWait + Milliseconds(50));
    saveFrame(app, "tooltip");
    Element* tip = testkit::findText(app.view(), "Refresh");
    ASSERT_NE(tip, nullptr);
    EXPECT_GT(tip->globalRect().y, 54 - 10) << "below the button";
    EXPECT_LE(tip->globalRect().right(), 1280);
    app.view().handlePointer({PointerEvent::Kind::move, {640, 400}});
    app.engine().pump();
    EXPECT_EQ(testkit::findText(app.view(), "Refresh"), nullptr) << "gone when the pointer leaves";
    EXPECT_EQ(app.backend().cursor(), Cursor::basic);
    app.view().handlePointer({PointerEvent::Kind::move, refresh});
    // No pump comes before this check: the cursor must change while the move itself is handled.
    EXPECT_EQ(app.backend().cursor(), Cursor::click);
}
