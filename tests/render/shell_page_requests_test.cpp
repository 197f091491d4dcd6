// What the shell does when a page asks for more than the web view gives it: a new window is
// never opened, but offered in a bar (here, or in the browser) or told in a notice; closing the
// window asks about a download still crossing, then asks the page, and closes only when both
// let it.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "engine/worker_pool.h"
#include "test_environment.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::TemporaryHome;

namespace {

// The whole text of the bar and also the beginning of the notice, so a test that only wants to
// know whether the user was told can search for it as a prefix.
constexpr const char* kOffer = "This page wanted to open a new window.";
constexpr const char* kCloseRequests = "veltrin/window_manager/close_requests";
constexpr const char* kCloseQuestion = "A download is still in progress. Close anyway?";

// Taps the first match when a label occurs more than once; the progress test counts on that to
// reach the first row's Cancel. It does not settle, so callers do that where the effect needs it.
bool press(AppHarness& app, const std::string& label) {
    Element* button = testkit::findText(app.view(), label);
    if (!button) return false;
    tap(app, button->globalRect().center());
    return true;
}

// The result tells whether the view took the key. With nothing to dismiss it is false, and the key
// is left to the page.
bool escape(AppHarness& app) {
    KeyEvent key;
    key.name = "Escape";
    const bool handled = app.view().handleKey(key);
    app.engine().pump();
    return handled;
}

// Counts from the start of the app, so a test needs either a baseline or the number of calls the
// start itself makes: the home page, for one, accounts for one loadUrl.
int callsNamed(const std::vector<std::string>& methods, const std::string& method) {
    return static_cast<int>(std::count(methods.begin(), methods.end(), method));
}

// Searches from the newest call back and gives nullptr if there is none. The pointer leads into
// web.calls, so read it before the app records anything more.
const testkit::RecordedCall* lastCall(const testkit::FakeWebView& web, const std::string& method) {
    for (auto call = web.calls.rbegin(); call != web.calls.rend(); ++call)
        if (call->method == method) return &*call;
    return nullptr;
}

// A started app whose page has loaded.
struct Running {
    // Declared before app, so it is made first and destroyed last: the app's whole life falls
    // inside the temporary home.
    TemporaryHome home;
    AppHarness app{VELTRIN_BUNDLE_DIR};
    Running() {
        app.start();
        app.fakes().webView.sendLoadingState("navigationCompleted");
        settle(app);
    }
    testkit::FakeWebView& web() { return app.fakes().webView; }
    bool barShown(const char* text) { return testkit::findText(app.view(), text) != nullptr; }
    // Raises the event a user's click on the window's close button would lead to. Nothing is
    // returned; the outcome is read from the recorded tryClose and close calls or from the
    // question on screen.
    void askToClose() {
        app.engine().engine().registry().eventSink(kCloseRequests)->success(Json());
        settle(app);
    }
};

}  // namespace

// Only http and https addresses get the two buttons. The other rows, the empty address included,
// must still produce the text, which is why buttons and text are checked separately.
TEST(ShellNewWindows, AWebAddressIsOfferedAndAnythingElseIsToldInANotice) {
    struct Case {
        const char* name;
        const char* url;
        bool offered;
    };
    const Case cases[] = {
        {"a report link", "https://erp.example.com/reports/4711", true},
        {"plain http", "http://127.0.0.1:8080/print?id=1", true},
        {"a blank window", "", false},
        {"about:blank", "about:blank", false},
        {"script", "javascript:alert(1)", false},
        {"data", "data:text/html,<h1>x</h1>", false},
        {"a local file", "file:///etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running run;
        // The start has already loaded the home page, so compare with a baseline and not with
        // zero.
        const int loadsBefore = callsNamed(run.web().methods(), "loadUrl");
        // Origin and gesture are the same in each row, so the address alone decides between offer
        // and notice.
        run.web().sendEvent("new_windows",
                            {{"url", c.url}, {"origin", "https://erp.example.com"}, {"userGesture", true}});
        settle(run.app);
        EXPECT_EQ(testkit::findText(run.app.view(), "Open here") != nullptr, c.offered);
        EXPECT_EQ(testkit::findText(run.app.view(), "Open in browser") != nullptr, c.offered);
        // Either way the user is told: in the bar, or in a notice.
        EXPECT_NE(testkit::findTextStartingWith(run.app.view(), kOffer), nullptr);
        // Nothing is opened or loaded unasked.
        EXPECT_EQ(callsNamed(run.web().methods(), "loadUrl"), loadsBefore);
        EXPECT_TRUE(run.app.fakes().launcher.launches.empty());
    }
}

TEST(ShellNewWindows, EachAnswerDoesWhatItSays) {
    const std::string address = "https://erp.example.com/reports/4711";
    {
        SCOPED_TRACE("Open here");
        Running run;
        run.web().sendEvent("new_windows", {{"url", address}, {"origin", "https://erp.example.com"}});
        settle(run.app);
        ASSERT_TRUE(press(run.app, "Open here"));
        settle(run.app);
        // The home page's load is recorded too, so it is the last loadUrl that has to carry the
        // address.
        const auto* load = lastCall(run.web(), "loadUrl");
        ASSERT_TRUE(load);
        EXPECT_EQ(load->arguments.at("url"), address);
        EXPECT_EQ(testkit::findText(run.app.view(), "Open here"), nullptr) << "the bar stayed after its answer";
    }
    {
        SCOPED_TRACE("Open in browser");
        Running run;
        run.web().sendEvent("new_windows", {{"url", address}, {"origin", "https://erp.example.com"}});
        settle(run.app);
        ASSERT_TRUE(press(run.app, "Open in browser"));
        settle(run.app);
        ASSERT_EQ(run.app.fakes().launcher.launches.size(), 1u);
        EXPECT_EQ(run.app.fakes().launcher.launches[0].at("url"), address);
        EXPECT_EQ(run.app.fakes().launcher.launches[0].at("mode"), "externalApplication");
        EXPECT_EQ(callsNamed(run.web().methods(), "loadUrl"), 1) << "only the home page was loaded";
    }
    {
        SCOPED_TRACE("Esc, and the newest request replaces an older one");
        Running run;
        // Both requests are sent before anything settles, and only the url is given: neither
        // origin nor gesture is needed for an offer.
        run.web().sendEvent("new_windows", {{"url", "https://erp.example.com/a"}});
        run.web().sendEvent("new_windows", {{"url", "https://erp.example.com/b"}});
        settle(run.app);
        // Counts the bars instead of just finding one, since a second bar under the first would
        // otherwise go unnoticed. Pressing the button then shows which address survived: /b, the
        // later one.
        EXPECT_EQ(testkit::findAll<Text>(run.app.view(), [](const Text& t) { return t.text == kOffer; }).size(), 1u);
        ASSERT_TRUE(press(run.app, "Open here"));
        settle(run.app);
        ASSERT_TRUE(lastCall(run.web(), "loadUrl"));
        EXPECT_EQ(lastCall(run.web(), "loadUrl")->arguments.at("url"), "https://erp.example.com/b");

        run.web().sendEvent("new_windows", {{"url", address}});
        settle(run.app);
        // True here because the bar took the key; the same key further down returns false, as the
        // bar is gone by then.
        EXPECT_TRUE(escape(run.app));
        EXPECT_EQ(testkit::findText(run.app.view(), "Open here"), nullptr);
        EXPECT_TRUE(run.app.fakes().launcher.launches.empty());
        EXPECT_FALSE(escape(run.app)) << "Esc without a bar belongs to the page";
    }
}

TEST(ShellClosing, ThePageIsAskedAndTheWindowClosesOnlyWhenItLetsGo) {
    Running run;
    auto& windows = run.app.fakes().windows;
    // Holding back the native close is what turns a click on the close button into a request the
    // shell can decide on. It has to be set once, at the start.
    EXPECT_EQ(callsNamed(windows.methods(), "setPreventClose"), 1) << "the window's close is not held for the shell";

    run.askToClose();
    EXPECT_EQ(callsNamed(run.web().methods(), "tryClose"), 1) << "the page was not asked";
    EXPECT_EQ(callsNamed(windows.methods(), "close"), 0) << "closed before the page answered";

    // The user chose to stay: nothing comes back, and a second close asks again.
    run.askToClose();
    // The count is cumulative: one from the first request and one from this. An unanswered first
    // request must not block the second.
    EXPECT_EQ(callsNamed(run.web().methods(), "tryClose"), 2);
    EXPECT_EQ(callsNamed(windows.methods(), "close"), 0);

    // The page's consent comes as an event of its own, at any time after tryClose; only this event
    // leads to the window's close.
    run.web().sendEvent("close_allowed", Json());
    settle(run.app);
    EXPECT_EQ(callsNamed(windows.methods(), "close"), 1);
}

TEST(ShellClosing, ADownloadUnderWayAsksFirst) {
    Running run;
    auto& windows = run.app.fakes().windows;
    run.web().sendDownloadEvent({{"kind", "started"},
                                 {"downloadId", 7},
                                 {"suggestedName", "orders.xlsx"},
                                 {"url", std::string(VELTRIN_HOME_URL) + "export"},
                                 {"origin", testkit::homeOrigin(VELTRIN_HOME_URL)}});
    // Finding a destination can take longer than one settle, so keep settling until the web view
    // has been given it. From then on the download counts as under way for this test.
    ASSERT_TRUE(run.app.engine().runUntil([&] {
        settle(run.app);
        return callsNamed(run.web().methods(), "setDownloadDestination") == 1;
    }));

    // Order matters here: the question to the user comes first, and tryClose stays at zero until
    // it is answered with Close.
    run.askToClose();
    EXPECT_TRUE(run.barShown(kCloseQuestion));
    EXPECT_EQ(callsNamed(run.web().methods(), "tryClose"), 0) << "the page was asked before the user";
    ASSERT_TRUE(press(run.app, "Keep open"));
    EXPECT_FALSE(run.barShown(kCloseQuestion));

    // "Keep open" holds for one request only, so the question must come back. Esc has to give the
    // same result as that button.
    run.askToClose();
    EXPECT_TRUE(escape(run.app)) << "Esc keeps the window open too";
    EXPECT_FALSE(run.barShown(kCloseQuestion));
    EXPECT_EQ(callsNamed(run.web().methods(), "tryClose"), 0);

    run.askToClose();
    ASSERT_TRUE(press(run.app, "Close"));
    settle(run.app);
    // Close settles only the matter of the download. The page can still refuse, so the window
    // waits for close_allowed as it does without a download.
    EXPECT_EQ(callsNamed(run.web().methods(), "tryClose"), 1) << "closing anyway still asks the page";
    run.web().sendEvent("close_allowed", Json());
    settle(run.app);
    EXPECT_EQ(callsNamed(windows.methods(), "close"), 1);
    // The download ends with the window, and the notice says so.
    EXPECT_NE(testkit::findText(run.app.view(), "Download cancelled: orders.xlsx"), nullptr);
    // The shell itself tells the web view to stop the transfer, and does so once.
    EXPECT_EQ(callsNamed(run.web().methods(), "cancelDownload"), 1);
}

TEST(ShellClosing, WithoutAPageTheWindowClosesAtOnce) {
    TemporaryHome home;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    // Set before start(), so that the very first load fails. Running cannot be used here, because
    // its constructor reports a completed navigation.
    app.fakes().webView.mode = testkit::FakeWebView::Mode::fail;
    app.start();
    settle(app);
    // The Retry button proves that there is no page; without that, a close without tryClose would
    // show nothing.
    ASSERT_NE(testkit::findText(app.view(), "Retry"), nullptr);
    app.engine().engine().registry().eventSink(kCloseRequests)->success(Json());
    settle(app);
    EXPECT_EQ(callsNamed(app.fakes().windows.methods(), "close"), 1);
    EXPECT_EQ(callsNamed(app.fakes().webView.methods(), "tryClose"), 0);
}

TEST(ShellDownloadProgress, AWebViewDownloadShowsItsProgressAndCancelStopsIt) {
    Running run;
    // Ids must be 1, 2, 3 and so on in order: the wait compares the number of destinations given
    // so far with the id, so start(3) waits for the third. An ASSERT in the lambda leaves only the
    // lambda, not the test.
    auto start = [&](int id, const std::string& name) {
        run.web().sendDownloadEvent({{"kind", "started"},
                                     {"downloadId", id},
                                     {"suggestedName", name},
                                     {"url", std::string(VELTRIN_HOME_URL) + "export"},
                                     {"origin", testkit::homeOrigin(VELTRIN_HOME_URL)}});
        ASSERT_TRUE(run.app.engine().runUntil([&] {
            settle(run.app);
            return callsNamed(run.web().methods(), "setDownloadDestination") == id;
        })) << "no place given to "
            << name;
    };
    start(1, "orders.xlsx");
    // No total has been reported yet, so bytes are shown; the progress event below brings one, and
    // 250 of 1000 becomes 25%.
    EXPECT_NE(testkit::findText(run.app.view(), "Downloading orders.xlsx: 0 bytes"), nullptr);
    run.web().sendDownloadEvent(
        {{"kind", "progress"}, {"downloadId", 1}, {"receivedBytes", 250}, {"totalBytes", 1000}});
    settle(run.app);
    EXPECT_NE(testkit::findText(run.app.view(), "Downloading orders.xlsx: 25%"), nullptr);

    // Three at once stay readable; a fourth is counted.
    start(2, "b.csv");
    start(3, "c.csv");
    start(4, "d.csv");
    // The line for the rest begins with "and", so this prefix counts only the rows: four downloads
    // make three rows and "1 more".
    EXPECT_EQ(
        testkit::findAll<Text>(run.app.view(), [](const Text& t) { return t.text.starts_with("Downloading "); }).size(),
        3u);
    EXPECT_NE(testkit::findText(run.app.view(), "and 1 more downloads"), nullptr);

    ASSERT_TRUE(press(run.app, "Cancel"));  // the first row's: orders.xlsx
    settle(run.app);
    ASSERT_FALSE(run.web().calls.empty());
    // Checked before the web view reports the end: the press alone must send the cancel, with the
    // id of the right row.
    EXPECT_EQ(run.web().calls.back().method, "cancelDownload");
    EXPECT_EQ(run.web().calls.back().arguments.at("downloadId"), 1);
    // The web view ends a cancelled download as failed; the user is told it was cancelled.
    run.web().sendDownloadEvent({{"kind", "failed"}, {"downloadId", 1}, {"message", "cancelled"}});
    ASSERT_TRUE(run.app.engine().runUntil([&] {
        settle(run.app);
        return testkit::findText(run.app.view(), "Download cancelled: orders.xlsx") != nullptr;
    }));
    EXPECT_EQ(testkit::findTextStartingWith(run.app.view(), "Downloading orders.xlsx"), nullptr);
    // With one of four gone, the three left each fit in a row, so the counting line has to go.
    EXPECT_EQ(testkit::findText(run.app.view(), "and 1 more downloads"), nullptr);
}

TEST(ShellDownloadProgress, APageDownloadInPiecesShowsItsProgressAndCancelDropsTheRest) {
    Running run;
    const std::string origin = testkit::homeOrigin(VELTRIN_HOME_URL);
    // The begin message gives the size the percentage needs: "route" is 5 of 10 bytes, hence the
    // 50% awaited below.
    run.web().sendMessage({{"type", "downloadBegin"}, {"id", "7"}, {"fileName", "route.csv"}, {"size", 10}}, origin);
    run.web().sendMessage({{"type", "downloadChunk"}, {"id", "7"}, {"seq", 0}, {"data", "route"}}, origin);
    ASSERT_TRUE(run.app.engine().runUntil([&] {
        settle(run.app);
        return testkit::findText(run.app.view(), "Downloading route.csv: 50%") != nullptr;
    }));
    ASSERT_TRUE(press(run.app, "Cancel"));
    settle(run.app);
    EXPECT_EQ(testkit::findTextStartingWith(run.app.view(), "Downloading route.csv"), nullptr);
    EXPECT_NE(testkit::findText(run.app.view(), "Download cancelled: route.csv"), nullptr);
    // The page's remaining pieces and its end are dropped: no file, no failure notice.
    run.web().sendMessage({{"type", "downloadChunk"}, {"id", "7"}, {"seq", 1}, {"data", ",1042"}}, origin);
    // With ",1042" the pieces would add up to the full 10 bytes, so without the cancel this end
    // would complete the file. That makes its absence below meaningful.
    run.web().sendMessage({{"type", "downloadEnd"}, {"id", "7"}}, origin);
    settle(run.app);
    // A write still queued on a worker could create the file after the check, so let the workers
    // finish first.
    WorkerPool::shared().waitUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(run.home.downloads() / "route.csv"));
    EXPECT_EQ(testkit::findTextStartingWith(run.app.view(), "Download failed"), nullptr);
    EXPECT_EQ(testkit::findTextStartingWith(run.app.view(), "Downloaded to"), nullptr);
}

namespace {

// Cuts at the first slash after the host and keeps a port, since pages are told apart by scheme,
// host and port together.
const std::string kHomeOrigin = [] {
    std::string home = VELTRIN_HOME_URL;
    const auto path = home.find('/', home.find("//") + 2);
    return path == std::string::npos ? home : home.substr(0, path);
}();

// The answers the web view was given, in order: request id and whether allowed.
std::vector<std::pair<int, bool>> answers(const testkit::FakeWebView& web) {
    // Keeps the order of answering, not of asking; the queue test depends on the difference.
    std::vector<std::pair<int, bool>> out;
    for (const auto& call : web.calls)
        if (call.method == "answerPermission")
            out.emplace_back(call.arguments.at("requestId").get<int>(), call.arguments.at("allow").get<bool>());
    return out;
}

// Settles before returning, so a request decided without the user already has its answer recorded
// when the caller looks.
void ask(Running& run, int id, const std::string& origin, Json kinds) {
    run.web().sendEvent("permission_requests", {{"requestId", id}, {"origin", origin}, {"kinds", std::move(kinds)}});
    settle(run.app);
}

}  // namespace

TEST(ShellPermissions, EachAnswerHoldsAsItSays) {
    // Two kinds in one request make one question, and one answer covers both.
    const std::string question = "Allow " + kHomeOrigin + " to use your camera and microphone?";
    const Json both = Json::array({"camera", "microphone"});
    {
        SCOPED_TRACE("Allow: kept, and the next request passes unasked");
        Running run;
        ask(run, 3, kHomeOrigin, both);
        ASSERT_TRUE(run.barShown(question.c_str()));
        EXPECT_TRUE(answers(run.web()).empty()) << "answered before the user";
        ASSERT_TRUE(press(run.app, "Allow"));
        settle(run.app);
        EXPECT_FALSE(run.barShown(question.c_str()));
        ask(run, 4, kHomeOrigin, both);
        EXPECT_FALSE(run.barShown(question.c_str()));
        // The first pair comes from the button, the second from the kept answer; both requests
        // must be answered, or the page would go on waiting.
        EXPECT_EQ(answers(run.web()), (std::vector<std::pair<int, bool>>{{3, true}, {4, true}}));
        // The web view tells pages what was answered.
        Json told;
        for (const auto& call : run.web().calls)
            if (call.method == "setPermissionStates") told = call.arguments.at("states");
        // The loop above leaves the last states sent. Camera and microphone count separately, and
        // if nothing was sent told stays null, whose size is 0, so that fails too.
        EXPECT_EQ(told.size(), 2u) << told.dump();
    }
    {
        SCOPED_TRACE("Block: kept, and the next request is refused unasked");
        Running run;
        ask(run, 5, kHomeOrigin, Json::array({"geolocation"}));
        ASSERT_TRUE(press(run.app, "Block"));
        settle(run.app);
        ask(run, 6, kHomeOrigin, Json::array({"geolocation"}));
        // The trailing space matters: it matches the beginning of a question but not the label of
        // the Allow button.
        EXPECT_EQ(testkit::findTextStartingWith(run.app.view(), "Allow "), nullptr);
        EXPECT_EQ(answers(run.web()), (std::vector<std::pair<int, bool>>{{5, false}, {6, false}}));
    }
    {
        SCOPED_TRACE("Esc: refused this time only");
        Running run;
        ask(run, 7, kHomeOrigin, Json::array({"notifications"}));
        EXPECT_TRUE(escape(run.app));
        settle(run.app);
        ask(run, 8, kHomeOrigin, Json::array({"notifications"}));
        EXPECT_NE(testkit::findTextStartingWith(run.app.view(), "Allow "), nullptr) << "not asked again";
        // Only request 7 has an answer. Request 8 is still open behind its question, which shows
        // that Esc left nothing behind to decide it.
        EXPECT_EQ(answers(run.web()), (std::vector<std::pair<int, bool>>{{7, false}}));
    }
}

TEST(ShellPermissions, OtherOriginsAndUnknownKindsAreRefusedUnasked) {
    Running run;
    ask(run, 1, "https://ads.example.net", Json::array({"notifications"}));
    // The same host on another port is another origin, so comparing the host alone would wrongly
    // let this one through to a question.
    ask(run, 2, kHomeOrigin + ":8443", Json::array({"camera"}));
    // One unknown kind refuses the whole request; the known one is not asked about separately. The
    // empty list that follows is refused as well, not taken as nothing to object to.
    ask(run, 3, kHomeOrigin, Json::array({"notifications", "teleport"}));
    ask(run, 4, kHomeOrigin, Json::array());
    EXPECT_EQ(testkit::findTextStartingWith(run.app.view(), "Allow "), nullptr);
    EXPECT_EQ(answers(run.web()), (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, false}, {4, false}}));
}

TEST(ShellPermissions, QuestionsWaitTheirTurnAndGoWithTheirPage) {
    Running run;
    ask(run, 1, kHomeOrigin, Json::array({"notifications"}));
    ask(run, 2, kHomeOrigin, Json::array({"geolocation"}));
    // Asks for the same kind as the first while the second, of another kind, stands between them
    // in the queue.
    ask(run, 3, kHomeOrigin, Json::array({"notifications"}));
    ASSERT_NE(testkit::findText(run.app.view(), "Allow " + kHomeOrigin + " to show notifications?"), nullptr);
    ASSERT_TRUE(press(run.app, "Allow"));
    settle(run.app);
    // The third asked what the first's answer settled; the second is asked now.
    EXPECT_NE(testkit::findText(run.app.view(), "Allow " + kHomeOrigin + " to know your location?"), nullptr);
    // Request 3 is answered ahead of request 2, which still waits for the user.
    EXPECT_EQ(answers(run.web()), (std::vector<std::pair<int, bool>>{{1, true}, {3, true}}));
    // A new document takes the old one's place: its question goes, refused.
    run.web().sendLoadingState("committed");
    settle(run.app);
    EXPECT_EQ(testkit::findTextStartingWith(run.app.view(), "Allow "), nullptr);
    // The waiting request gets a refusal instead of silence, and it is recorded last: 1 allowed, 3
    // allowed, 2 refused.
    EXPECT_EQ(answers(run.web()).back(), (std::pair<int, bool>{2, false}));
}
