// The shell around the page: shortcut keys from the toolbar's side and from the page, zoom and
// its setting, the error view for a page that cannot load, and a page whose process dies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "app_harness.h"
#include "engine/material/material.h"
#include "engine/worker_pool.h"
#include "temporary_config.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::RecordedCall;
using testkit::TemporaryConfig;

namespace {

// The tests tell the error view from the page by this text: webViewShown needs it absent, the
// failure tests need it on screen. If the shell's wording changed without this constant,
// webViewShown would no longer notice the error view.
constexpr const char* kHeading = "Unable to load Veltrin Delivery";

// Yields 0.0 while there is no usable zoom: a missing or empty file leaves the string empty, and
// parsing without exceptions gives a discarded value, which is not an object. No test waits for
// 0.0, so savedAs simply keeps polling.
double savedZoom(const TemporaryConfig& config) {
    std::ifstream in(config.settingsFile());
    std::stringstream s;
    s << in.rdbuf();
    Json saved = Json::parse(s.str(), nullptr, false);  // nothing yet, or half written
    return saved.is_object() ? saved.value("zoomFactor", 0.0) : 0.0;
}

// Waits until the settings file holds this zoom and the save has come back to the loop, which
// must outlive it.
bool savedAs(AppHarness& app, const TemporaryConfig& config, double zoom) {
    // The comparison is exact, so 1.1 matches once the file's number parses to the same double as
    // the literal. A false result means the wait gave up, so callers have to check it.
    if (!app.engine().runUntil([&] { return savedZoom(config) == zoom; })) return false;
    // The file holds the zoom a moment before the worker that wrote it posts its completion:
    // once the workers are idle that completion is on the loop, and the pump runs it.
    WorkerPool::shared().waitUntilIdle();
    app.engine().pump();
    return true;
}

// The result is a copy in the order of the fake's list: back() is the latest call, and a vector a
// test holds does not grow. Call this again after further input to see new calls.
std::vector<RecordedCall> callsOf(AppHarness& app, const std::string& method) {
    std::vector<RecordedCall> out;
    for (auto& call : app.fakes().webView.calls)
        if (call.method == method) out.push_back(call);
    return out;
}

// Fills in the name and two modifiers; shift and the Key code keep KeyEvent's defaults, so F5 and
// even Escape are sent to the view by name alone.
KeyEvent key(const std::string& name, bool control = false, bool alt = false) {
    KeyEvent event;
    event.name = name;
    event.control = control;
    event.alt = alt;
    return event;
}

// The content area shows the web view (placed) rather than the error view.
bool webViewShown(AppHarness& app) {
    // The newest web view must have an entry and that entry must hold a placement, since an entry
    // can exist with an empty optional. The end() check has to come first because it guards the
    // dereference.
    auto placed = app.backend().platformViews().find(app.fakes().webView.lastViewId);
    return placed != app.backend().platformViews().end() && placed->second.has_value() &&
           testkit::findText(app.view(), kHeading) == nullptr;
}

// Leaves the app with a page loaded, the state most tests begin from. The pump lets the shell take
// in the completed navigation before the test goes on.
void started(AppHarness& app) {
    app.start();
    app.fakes().webView.sendLoadingState("navigationCompleted");
    app.engine().pump();
}

// Names the side a key press comes from: handed straight to the app's view, or reported by the web
// view as an event.
enum class From { toolbar, page };

void press(AppHarness& app, From from, const std::string& name, bool control, bool alt) {
    if (from == From::toolbar) {
        app.view().handleKey(key(name, control, alt));
    } else {
        // With the focus in the page, the shell learns of a chord through this event instead of
        // handleKey. Shift is fixed at false, so this helper cannot send a shifted chord.
        app.fakes().webView.sendEvent("shortcut_keys",
                                      {{"key", name}, {"control", control}, {"alt", alt}, {"shift", false}});
    }
    app.engine().pump();
}

TEST(ShellShortcuts, EachShortcutReachesTheWebViewWhereverTheFocusIs) {
    struct Case {
        const char* key;
        bool control, alt;
        const char* method;
        Json argument;  // the expected value of one argument, or null
    };
    // The zoom cases count on a start at 1.0: one step up gives 1.1, one step down 0.9. Ctrl+0
    // expects a call with 1.0 although the level is already there.
    const Case cases[] = {
        {"F5", false, false, "reload", nullptr},
        {"F5", true, false, "reload", nullptr},
        {"r", true, false, "reload", nullptr},
        {"ArrowLeft", false, true, "goBack", nullptr},
        {"BrowserBack", false, false, "goBack", nullptr},
        {"Home", false, true, "loadUrl", VELTRIN_HOME_URL},
        {"=", true, false, "setZoomFactor", 1.1},
        {"+", true, false, "setZoomFactor", 1.1},
        {"ZoomIn", false, false, "setZoomFactor", 1.1},
        {"-", true, false, "setZoomFactor", 0.9},
        {"ZoomOut", false, false, "setZoomFactor", 0.9},
        {"0", true, false, "setZoomFactor", 1.0},
        {"p", true, false, "print", nullptr},
    };
    for (From from : {From::toolbar, From::page}) {
        for (const auto& c : cases) {
            // Constructing this decides where the app finds its settings, so it comes before the
            // app and, being destroyed in reverse order, outlives it. A fresh pair for each case
            // keeps one case's saved zoom from becoming the next one's start.
            TemporaryConfig config;
            AppHarness app(VELTRIN_BUNDLE_DIR);
            started(app);
            // Startup itself calls loadUrl and setZoomFactor once each, so the press is measured
            // as a difference: for Alt+Home the count goes from 1 to 2.
            const std::size_t before = callsOf(app, c.method).size();
            press(app, from, c.key, c.control, c.alt);
            auto calls = callsOf(app, c.method);
            const char* where = from == From::toolbar ? "toolbar" : "page";
            ASSERT_EQ(calls.size(), before + 1) << c.key << " from the " << where;
            if (!c.argument.is_null()) {
                const Json& args = calls.back().arguments;
                // The type of the expected value picks the argument to compare: a string is looked
                // up as "url", anything else that is not null as "factor".
                const Json& got = c.argument.is_string() ? args.at("url") : args.at("factor");
                EXPECT_EQ(got, c.argument) << c.key << " from the " << where;
                if (c.argument.is_number()) {
                    // Also keeps the app alive until the save has finished, as the app is
                    // destroyed at the end of this round. For Ctrl+0 the file must really hold
                    // 1.0, because a missing file reads as 0.0.
                    EXPECT_TRUE(savedAs(app, config, c.argument.get<double>()));
                }
            }
        }
    }
}

TEST(ShellShortcuts, OtherKeysAreLeftAloneAndTheWebViewIsToldTheTable) {
    TemporaryConfig config;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    started(app);
    // Counts calls of every method, so a key that wrongly triggers something unexpected is noticed
    // too.
    auto before = app.fakes().webView.calls.size();
    // Typing, moving the caret by letters, words and lines, and chords that only look like a
    // shortcut (Alt makes Ctrl+P another chord) stay with whoever has the focus.
    const std::tuple<const char*, bool, bool> theirs[] = {
        {"r", false, false},    {"ArrowLeft", false, false}, {"ArrowLeft", true, false},
        {"Home", false, false}, {"0", false, false},         {"p", false, false},
        {"p", true, true},      {"", false, false},          {"F5", false, true},
    };
    for (const auto& [name, control, alt] : theirs) {
        // False tells the caller that the shell did not use the key.
        EXPECT_FALSE(app.view().handleKey(key(name, control, alt))) << name << " control=" << control << " alt=" << alt;
        app.engine().pump();
    }
    EXPECT_EQ(app.fakes().webView.calls.size(), before);
    // The counterpart to the loop: one real shortcut moves the same counter by one, which shows
    // that the unchanged count came from the keys and not from an app that ignores input.
    EXPECT_TRUE(app.view().handleKey(key("F5")));
    app.engine().pump();
    EXPECT_EQ(app.fakes().webView.calls.size(), before + 1);

    auto told = callsOf(app, "setShortcutKeys");
    ASSERT_EQ(told.size(), 1u);
    // JSON objects are equal when they have the same members, so an entry in the table must
    // consist of exactly these three to be found.
    Json f5 = {{"key", "F5"}, {"control", false}, {"alt", false}};
    const Json& keys = told[0].arguments.at("keys");
    EXPECT_NE(std::find(keys.begin(), keys.end(), f5), keys.end()) << keys.dump();
    // Before the page is loaded: the keys are set first, so none slips through to it.
    auto methods = app.fakes().webView.methods();
    EXPECT_LT(std::find(methods.begin(), methods.end(), "setShortcutKeys"),
              std::find(methods.begin(), methods.end(), "loadUrl"));
}

TEST(ShellZoom, StepsShowOneNoticeAndTheLevelIsKeptForTheNextRun) {
    TemporaryConfig config;
    {
        AppHarness app(VELTRIN_BUNDLE_DIR);
        started(app);
        // Three steps from 1.0 end at 1.5, the first of them at 1.1. The notice must show the last
        // level, with none of the earlier ones left waiting.
        for (int i = 0; i < 3; ++i) press(app, From::toolbar, "=", true, false);
        auto* scaffold = testkit::findState<material::ScaffoldState>(app.view());
        ASSERT_NE(scaffold, nullptr);
        EXPECT_EQ(scaffold->currentNotice(), std::optional<std::string>("Zoom 150%"));
        EXPECT_EQ(scaffold->queuedNotices(), 0u) << "zoom notices piled up";
        ASSERT_TRUE(savedAs(app, config, 1.5)) << "the zoom was not saved";
        press(app, From::toolbar, "0", true, false);
        EXPECT_EQ(callsOf(app, "setZoomFactor").back().arguments.at("factor"), 1.0);
        // Pressed without waiting for the 1.0 from Ctrl+0 to be saved, so two saves can follow
        // closely and the later value, 0.9, has to be the one that reaches the file.
        press(app, From::toolbar, "-", true, false);
        ASSERT_TRUE(savedAs(app, config, 0.9)) << "the last zoom was not the one saved";
    }
    // The first app is gone by now, and this one shares its config, so the 0.9 can only come from
    // the file. Calling start() without a finished navigation is enough, as the checks concern
    // what is sent during startup.
    AppHarness next(VELTRIN_BUNDLE_DIR);
    next.start();
    auto zooms = callsOf(next, "setZoomFactor");
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0].arguments.at("factor"), 0.9);
    auto methods = next.fakes().webView.methods();
    EXPECT_LT(std::find(methods.begin(), methods.end(), "setZoomFactor"),
              std::find(methods.begin(), methods.end(), "loadUrl"))
        << "the page was loaded before its zoom was set";
}

TEST(ShellZoom, ADamagedSettingsFileStartsAtOneHundredPercentWithAMessage) {
    TemporaryConfig config;
    std::filesystem::create_directories(config.settingsFile().parent_path());
    // Cut off after a complete zoom of 2, so salvaging the readable part would show up as a factor
    // of 2 instead of 1.0. The unnamed stream is closed at the end of the statement, before the
    // app reads the file.
    std::ofstream(config.settingsFile()) << "{\"zoomFactor\": 2,";
    ::testing::internal::CaptureStderr();
    AppHarness app(VELTRIN_BUNDLE_DIR);
    started(app);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(config.settingsFile().string()), std::string::npos) << message;
    ASSERT_EQ(callsOf(app, "setZoomFactor").size(), 1u);
    EXPECT_EQ(callsOf(app, "setZoomFactor")[0].arguments.at("factor"), 1.0);
    EXPECT_TRUE(webViewShown(app));
}

TEST(ShellZoom, AWebViewWithoutZoomPrintOrKeysStillShowsThePage) {
    TemporaryConfig config;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    // Has to be set before started(), because startup already calls setZoomFactor and
    // setShortcutKeys.
    app.fakes().webView.unimplemented = {"setZoomFactor", "print", "setShortcutKeys"};
    started(app);
    EXPECT_TRUE(webViewShown(app));
    EXPECT_EQ(callsOf(app, "loadUrl").size(), 1u);
    press(app, From::toolbar, "=", true, false);
    press(app, From::toolbar, "p", true, false);
    EXPECT_TRUE(webViewShown(app));
    // The level is saved even though the web view could not apply it.
    EXPECT_TRUE(savedAs(app, config, 1.1));
}

TEST(ShellPageFailure, TheErrorViewShowsTheReasonAndRetryLoadsTheFailedAddressInTheSameWebView) {
    TemporaryConfig config;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    started(app);
    // Differs from the home address, so a retry that went home instead would fail the comparison
    // below.
    const std::string failedUrl = std::string(VELTRIN_HOME_URL) + "orders";
    web.sendLoadingState("loading");
    web.sendEvent("load_failed",
                  {{"url", failedUrl}, {"kind", "connectionRefused"}, {"message", "Connection refused"}});
    // The "none" state that follows a failure must not clear the error view; all three events are
    // sent before the pump.
    web.sendLoadingState("none");
    app.engine().pump();
    EXPECT_NE(testkit::findText(app.view(), kHeading), nullptr);
    Element* reason = testkit::findTextStartingWith(app.view(), "The server refused the connection.");
    ASSERT_NE(reason, nullptr);
    EXPECT_FALSE(webViewShown(app));

    // Retry, the toolbar's Refresh and F5 all load the failed address again; nothing is
    // reloaded, nothing is created anew.
    tap(app, testkit::findText(app.view(), "Retry")->globalRect().center());
    press(app, From::toolbar, "F5", false, false);
    // The toolbar's icon buttons are picked by position: 0 is Back, 1 is Refresh. Reordering them,
    // or putting another icon button ahead, changes what these taps hit.
    tap(app, testkit::findAll<material::IconButton>(app.view()).at(1)->globalRect().center());
    auto loads = callsOf(app, "loadUrl");
    // One load from startup plus three retries. The loop starts at 1 to skip the startup load,
    // which went to the home address.
    ASSERT_EQ(loads.size(), 4u);
    for (std::size_t i = 1; i < loads.size(); ++i) EXPECT_EQ(loads[i].arguments.at("url"), failedUrl);
    EXPECT_EQ(callsOf(app, "reload").size(), 0u);
    EXPECT_EQ(web.viewsCreated, 1);

    // A retry that fails again keeps the error view; one that brings a page ends it.
    web.sendLoadingState("loading");
    // Another kind with an empty message: the reason on screen has to change from the refused
    // connection to the timeout.
    web.sendEvent("load_failed", {{"url", failedUrl}, {"kind", "timeout"}, {"message", ""}});
    web.sendLoadingState("none");
    app.engine().pump();
    EXPECT_NE(testkit::findTextStartingWith(app.view(), "The server took too long to answer."), nullptr);
    web.sendLoadingState("loading");
    web.sendLoadingState("navigationCompleted");
    app.engine().pump();
    EXPECT_TRUE(webViewShown(app));
    // Refresh is a plain reload again.
    press(app, From::toolbar, "F5", false, false);
    EXPECT_EQ(callsOf(app, "reload").size(), 1u);
}

TEST(ShellPageFailure, BackFromTheErrorViewGoesBackAndItsPageEndsTheError) {
    TemporaryConfig config;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    started(app);
    web.sendEvent("load_failed", {{"url", "http://x.invalid/"}, {"kind", "nameNotResolved"}, {"message", "m"}});
    app.engine().pump();
    ASSERT_NE(testkit::findText(app.view(), kHeading), nullptr);
    tap(app, testkit::findAll<material::IconButton>(app.view()).at(0)->globalRect().center());
    EXPECT_EQ(callsOf(app, "goBack").size(), 1u);
    // The page that Back brings up ends the error by completing its navigation, here without a
    // "loading" state before it.
    web.sendLoadingState("navigationCompleted");
    app.engine().pump();
    EXPECT_TRUE(webViewShown(app));
}

TEST(ShellPageFailure, ADeadPageIsReloadedOnceAndTheSecondDeathWithinAMinuteShowsTheErrorView) {
    TemporaryConfig config;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    started(app);
    web.sendEvent("process_failed", {{"reason", "crashed"}});
    app.engine().pump();
    EXPECT_EQ(callsOf(app, "reload").size(), 1u);
    EXPECT_TRUE(webViewShown(app));
    web.sendLoadingState("navigationCompleted");
    // The second crash comes 30 seconds after the first, inside the minute, so the reload count
    // stays at 1 and the error view appears instead.
    app.engine().advance(Milliseconds(30000));
    web.sendEvent("process_failed", {{"reason", "crashed"}});
    app.engine().pump();
    EXPECT_EQ(callsOf(app, "reload").size(), 1u) << "reloaded a page that keeps dying";
    EXPECT_NE(testkit::findText(app.view(), kHeading), nullptr);
    EXPECT_NE(testkit::findTextStartingWith(app.view(), "The page stopped unexpectedly."), nullptr);

    tap(app, testkit::findText(app.view(), "Retry")->globalRect().center());
    // After a crash, Retry reloads, unlike after a failed load, where it calls loadUrl with the
    // failed address.
    EXPECT_EQ(callsOf(app, "reload").size(), 2u);
    web.sendLoadingState("navigationCompleted");
    app.engine().pump();
    EXPECT_TRUE(webViewShown(app));
}

// A busy page is left alone for a while (what was typed in it stays); one that stays busy is
// asked about, and each way out of the question does what it says.
TEST(ShellUnresponsivePage, APageThatStaysBusyIsAskedAboutAndEachAnswerDoesWhatItSays) {
    constexpr const char* kQuestion = "The page is not responding.";
    TemporaryConfig config;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    started(app);
    // The event carries the opposite of the parameter: busy(true) sends responsive = false.
    auto busy = [&](bool busy) {
        web.sendEvent("responsiveness", {{"responsive", !busy}});
        app.engine().pump();
    };
    auto asked = [&] { return testkit::findText(app.view(), kQuestion) != nullptr; };

    busy(true);
    app.engine().advance(Milliseconds(14000));
    EXPECT_FALSE(asked()) << "asked about a page busy for a moment";
    EXPECT_TRUE(callsOf(app, "reload").empty());
    // 14000 + 1000 reaches the 15 seconds after which the question is due; one second earlier it
    // must not show.
    app.engine().advance(Milliseconds(1000));
    ASSERT_TRUE(asked());
    EXPECT_TRUE(webViewShown(app)) << "the page stays while the question shows";

    tap(app, testkit::findText(app.view(), "Wait")->globalRect().center());
    EXPECT_FALSE(asked());
    // No new event is sent after Wait, so the shell itself has to start another 15 seconds for a
    // page that is still busy.
    app.engine().advance(Milliseconds(15000));
    ASSERT_TRUE(asked()) << "still busy after waiting: asked again";

    tap(app, testkit::findText(app.view(), "Reload")->globalRect().center());
    EXPECT_EQ(callsOf(app, "reload").size(), 1u);
    EXPECT_FALSE(asked());
    // The new page answers: nothing more is asked.
    busy(false);
    // Four times the waiting period, so a timer left over from the busy page would have fired by
    // now.
    app.engine().advance(Milliseconds(60000));
    EXPECT_FALSE(asked());

    // Esc waits; the page answering takes the question away; a page that died is not asked about.
    busy(true);
    app.engine().advance(Milliseconds(15000));
    ASSERT_TRUE(asked());
    app.view().handleKey(key("Escape"));
    app.engine().pump();
    EXPECT_FALSE(asked());
    app.engine().advance(Milliseconds(15000));
    ASSERT_TRUE(asked());
    busy(false);
    EXPECT_FALSE(asked());
    busy(true);
    // The crash comes before the 15 seconds are up, so the pending question has to be dropped
    // along with the dead page.
    web.sendEvent("process_failed", {{"reason", "crashed"}});
    app.engine().pump();
    app.engine().advance(Milliseconds(60000));
    EXPECT_FALSE(asked());
    // One reload came from the button and one from the crash, so the user's own reload does not
    // use up the automatic one.
    EXPECT_EQ(callsOf(app, "reload").size(), 2u) << "the crash's own reload";
}

}  // namespace
