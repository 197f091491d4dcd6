// What the shell screen does with the toolbar, Retry, page messages and its own removal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app_harness.h"
#include "engine/material/material.h"
#include "engine/worker_pool.h"
#include "test_environment.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::FakeWebView;

namespace {

// Unhandled asynchronous failures (a state changed after removal shows up as one).
struct ErrorRecorder {
    ErrorRecorder() {
        setUnhandledErrorSink([this](std::exception_ptr e) { errors.push_back(describeError(e)); });
    }
    ~ErrorRecorder() { setUnhandledErrorSink(nullptr); }
    std::vector<std::string> errors;
};

using testkit::readFile;
using testkit::TemporaryHome;

Offset buttonCentre(AppHarness& app, int index) {
    auto buttons = testkit::findAll<material::IconButton>(app.view());
    return buttons.at(index)->globalRect().center();
}

int count(const std::vector<std::string>& methods, const std::string& name) {
    return static_cast<int>(std::count(methods.begin(), methods.end(), name));
}

Json download(const std::string& name, const std::string& content) {
    return {{"type", "download"},
            {"fileName", name},
            {"mimeType", "text/plain"},
            {"encoding", "utf8"},
            {"content", content}};
}

}  // namespace

TEST(ShellToolbar, BackAndRefreshDoNothingBeforeTheWebViewIsInitialised) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.fakes().webView.mode = FakeWebView::Mode::wait;
    app.start();
    tap(app, buttonCentre(app, 0));
    tap(app, buttonCentre(app, 1));
    auto methods = app.fakes().webView.methods();
    EXPECT_EQ(count(methods, "goBack"), 0);
    EXPECT_EQ(count(methods, "reload"), 0);
    // Once it has started they reach it, once per press.
    app.fakes().webView.release();
    app.engine().pump();
    tap(app, buttonCentre(app, 0));
    tap(app, buttonCentre(app, 1));
    tap(app, buttonCentre(app, 1));
    methods = app.fakes().webView.methods();
    EXPECT_EQ(count(methods, "goBack"), 1);
    EXPECT_EQ(count(methods, "reload"), 2);
}

TEST(ShellToolbar, OpenInBrowserHandsTheHomeAddressToTheLauncher) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    tap(app, buttonCentre(app, 2));
    ASSERT_EQ(app.fakes().launcher.launches.size(), 1u);
    EXPECT_EQ(app.fakes().launcher.launches[0].at("url"), VELTRIN_HOME_URL);
    EXPECT_EQ(app.fakes().launcher.launches[0].at("mode"), "externalApplication");
    // A launcher that says no changes nothing on screen.
    app.fakes().launcher.answer = false;
    tap(app, buttonCentre(app, 2));
    EXPECT_EQ(app.fakes().launcher.launches.size(), 2u);
    EXPECT_EQ(testkit::findTextStartingWith(app.view(), "Download failed"), nullptr);
}

TEST(ShellToolbar, KeyboardReachesTheButtons) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    // Tab, Tab, Tab lands on Open in browser; Enter presses it. Shift+Tab goes back to
    // Refresh; Space presses that.
    for (int i = 0; i < 3; ++i) app.view().handleKey({Key::tab});
    app.view().handleKey({Key::enter});
    app.engine().pump();
    EXPECT_EQ(app.fakes().launcher.launches.size(), 1u);
    app.view().handleKey({Key::tab, true});
    app.view().handleKey({Key::space});
    app.engine().pump();
    EXPECT_EQ(count(app.fakes().webView.methods(), "reload"), 1);
}

TEST(ShellRetry, RetryShowsTheSpinnerThenBringsTheWebViewBack) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    web.mode = FakeWebView::Mode::fail;
    app.start();
    Element* retry = testkit::findText(app.view(), "Retry");
    ASSERT_NE(retry, nullptr);
    Offset retryAt = retry->globalRect().center();

    web.mode = FakeWebView::Mode::wait;
    tap(app, retryAt);
    EXPECT_EQ(testkit::findText(app.view(), "Retry"), nullptr) << "the error view goes at once";
    EXPECT_EQ(
        testkit::findAll<CustomPaint>(
            app.view(), [](const CustomPaint& p) { return p.preferred.width == material::kCircularIndicatorSize; })
            .size(),
        1u);
    // A second press while the run is under way starts no second run (there is no Retry
    // button now, and a call that gets through anyway is ignored).
    tap(app, retryAt);
    EXPECT_EQ(web.waiting(), 1u);

    web.release();
    app.engine().pump();
    web.sendLoadingState("navigationCompleted");
    app.engine().pump();
    auto placed = app.backend().platformViews().find(web.lastViewId);
    ASSERT_NE(placed, app.backend().platformViews().end());
    EXPECT_TRUE(placed->second.has_value()) << "the web view is shown after a successful retry";
    EXPECT_EQ(testkit::findText(app.view(), "Retry"), nullptr);
    // The failed web view was let go; the new one got the whole start sequence.
    auto methods = web.methods();
    EXPECT_EQ(count(methods, "dispose"), 1);
    EXPECT_EQ(count(methods, "create"), 2);
    EXPECT_EQ(count(methods, "loadUrl"), 1);
}

// A shell whose first load of the home address failed: the error view with Retry is showing.
class ShellAfterALoadFailure : public ::testing::Test {
protected:
    void SetUp() override {
        web.loadFailure = "The home address could not be loaded";
        app.start();
        ASSERT_NE(testkit::findText(app.view(), "The home address could not be loaded"), nullptr);
        ASSERT_NE(testkit::findText(app.view(), "Retry"), nullptr);
    }
    ErrorRecorder errors;
    TemporaryHome home;
    AppHarness app{VELTRIN_BUNDLE_DIR};
    FakeWebView& web = app.fakes().webView;
};

TEST_F(ShellAfterALoadFailure, MessagesReachTheReceiverOnceAfterARetry) {
    web.loadFailure.reset();
    tap(app, testkit::findText(app.view(), "Retry")->globalRect().center());
    app.engine().pump();
    ASSERT_TRUE(app.fakes().webView.viewsCreated == 2);
    // A message from the old web view is not delivered any more; one from the new one is,
    // exactly once.
    web.sendMessage(download("old.txt", "x"), testkit::homeOrigin(VELTRIN_HOME_URL), 1);
    web.sendMessage(download("new.txt", "y"), testkit::homeOrigin(VELTRIN_HOME_URL), 2);
    ASSERT_TRUE(app.engine().runUntil([&] { return std::filesystem::exists(home.downloads() / "new.txt"); }));
    app.engine().pump();
    EXPECT_FALSE(std::filesystem::exists(home.downloads() / "old.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.downloads()), {}), 1);
}

TEST(ShellRemoval, ScreenRemovedWhileStartingChangesNoState) {
    ErrorRecorder errors;
    for (bool succeed : {true, false}) {
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.fakes().webView.mode = FakeWebView::Mode::wait;
        app.start();
        ASSERT_EQ(app.fakes().webView.waiting(), 1u);
        app.view().clear();  // the screen goes away while initialise is still pending
        app.fakes().webView.release(succeed);
        app.engine().pump();
        // The removed screen disposed its web view; a disposed web view sends nothing more.
        EXPECT_EQ(app.fakes().webView.methods().back(), "dispose");
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.errors.front();
}

TEST(ShellRemoval, EngineShutdownWhileStartingChangesNoState) {
    ErrorRecorder errors;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.fakes().webView.mode = FakeWebView::Mode::wait;
    app.start();
    ASSERT_EQ(app.fakes().webView.waiting(), 1u);
    // The pending initialise fails as abandoned; the start sequence's failure path must find
    // its screen already gone and change nothing.
    app.engine().engine().shutdown();
    app.engine().pump();
    EXPECT_TRUE(errors.errors.empty()) << errors.errors.front();
    EXPECT_EQ(app.view().rootElement(), nullptr);
}

TEST(ShellRemoval, LoadingStatesAfterRemovalAreIgnored) {
    ErrorRecorder errors;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    app.view().clear();
    app.fakes().webView.sendLoadingState("loading");
    app.engine().pump();
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_EQ(app.fakes().webView.methods().back(), "dispose");
}

// Messages from the page bridge to a started shell, with the Downloads folder in a home of its own.
class ShellDownloads : public ::testing::Test {
protected:
    ShellDownloads() { app.start(); }
    ErrorRecorder errors;
    TemporaryHome home;
    AppHarness app{VELTRIN_BUNDLE_DIR};
};

TEST_F(ShellDownloads, TwoMessagesAreHandedOverWithoutWaiting) {
    auto& web = app.fakes().webView;
    web.sendMessage(download("first.csv", "a,b\n"), testkit::homeOrigin(VELTRIN_HOME_URL));
    web.sendMessage(Json(download("second.txt", "two").dump()),
                    testkit::homeOrigin(VELTRIN_HOME_URL));  // JSON text works too
    ASSERT_TRUE(app.engine().runUntil([&] {
        return std::filesystem::exists(home.downloads() / "first.csv") &&
               std::filesystem::exists(home.downloads() / "second.txt");
    }));
    app.engine().pump();
    EXPECT_EQ(readFile(home.downloads() / "first.csv"), "a,b\n");
    EXPECT_EQ(readFile(home.downloads() / "second.txt"), "two");
    // One notice shows, the other waits its turn; both say where the file went.
    Element* notice = testkit::findTextStartingWith(app.view(), "Downloaded to ");
    ASSERT_NE(notice, nullptr);
    auto* scaffold = [&]() -> material::ScaffoldState* {
        material::ScaffoldState* found = nullptr;
        app.view().visitAll([&](Element& e) {
            if (auto* se = dynamic_cast<StatefulElement*>(&e))
                if (auto* s = dynamic_cast<material::ScaffoldState*>(&se->state())) found = s;
        });
        return found;
    }();
    ASSERT_NE(scaffold, nullptr);
    EXPECT_EQ(scaffold->queuedNotices(), 1u);
}

TEST_F(ShellDownloads, FailuresThatWaitAreCountedAndTheQueueIsBounded) {
    auto& web = app.fakes().webView;
    // Five pages' failures at once: the first shows, the other four wait as one.
    for (int i = 0; i < 5; ++i)
        web.sendMessage({{"type", "downloadFailed"},
                         {"fileName", "export-" + std::to_string(i) + ".csv"},
                         {"reason", "The export was cancelled."}},
                        testkit::homeOrigin(VELTRIN_HOME_URL));
    app.engine().pump();
    auto* scaffold = testkit::findState<material::ScaffoldState>(app.view());
    ASSERT_NE(scaffold, nullptr);
    ASSERT_TRUE(scaffold->currentNotice());
    EXPECT_EQ(*scaffold->currentNotice(), "Download failed: export-0.csv: The export was cancelled.");
    EXPECT_EQ(scaffold->queuedNotices(), 1u);
    app.engine().advance(material::ScaffoldState::kNoticeDuration + Milliseconds(10));
    ASSERT_TRUE(scaffold->currentNotice());
    EXPECT_EQ(*scaffold->currentNotice(), "4 downloads failed");

    // Any kind of notice: no more than a bounded number wait, the newest kept.
    for (int i = 0; i < 50; ++i) scaffold->showNotice("Notice " + std::to_string(i));
    EXPECT_EQ(scaffold->queuedNotices(), material::ScaffoldState::kMaxWaitingNotices);
    std::string last;
    while (scaffold->currentNotice()) {
        last = *scaffold->currentNotice();
        app.engine().advance(material::ScaffoldState::kNoticeDuration + Milliseconds(10));
    }
    EXPECT_EQ(last, "Notice 49");
}

// A download in pieces ends only with its page: a navigation that starts and ends in a download
// or nothing leaves it crossing, a new document ends it without a word.
TEST_F(ShellDownloads, PiecesSurviveANavigationThatLeavesThePageAndEndWithANewDocument) {
    auto& web = app.fakes().webView;
    auto piece = [&](const std::string& id, const Json& message) {
        Json m = message;
        m["id"] = id;
        web.sendMessage(m, testkit::homeOrigin(VELTRIN_HOME_URL));
        app.engine().pump();
    };
    const Json begin{{"type", "downloadBegin"},
                     {"fileName", "kept.txt"},
                     {"mimeType", "text/plain"},
                     {"encoding", "utf8"},
                     {"size", 6}};
    piece("1", begin);
    piece("1", {{"type", "downloadChunk"}, {"seq", 0}, {"data", "abc"}});
    // An attachment link: the navigation starts, turns into a download and ends with no page.
    web.sendLoadingState("loading");
    web.sendLoadingState("none");
    app.engine().pump();
    piece("1", {{"type", "downloadChunk"}, {"seq", 1}, {"data", "def"}});
    piece("1", {{"type", "downloadEnd"}});
    ASSERT_TRUE(app.engine().runUntil([&] { return std::filesystem::exists(home.downloads() / "kept.txt"); }));
    EXPECT_EQ(readFile(home.downloads() / "kept.txt"), "abcdef");

    Json second = begin;
    second["fileName"] = "dropped.txt";
    piece("2", second);
    piece("2", {{"type", "downloadChunk"}, {"seq", 0}, {"data", "abc"}});
    web.sendLoadingState("loading");
    web.sendLoadingState("committed");
    app.engine().pump();
    // What the old page still had on its way is dropped quietly, not one notice a piece.
    for (int seq = 1; seq < 4; ++seq) piece("2", {{"type", "downloadChunk"}, {"seq", seq}, {"data", "x"}});
    app.engine().advance(material::ScaffoldState::kNoticeDuration * 2);
    WorkerPool::shared().waitUntilIdle();
    app.engine().pump();
    EXPECT_FALSE(std::filesystem::exists(home.downloads() / "dropped.txt"));
    EXPECT_EQ(testkit::findTextStartingWith(app.view(), "Download failed"), nullptr);
}

// A message the web view refused unread, for its size or its sender: a refusal for a page not of
// ours, a failure for one of ours, each said once however often it comes.
TEST_F(ShellDownloads, AMessageRefusedForItsSizeOrItsSenderIsSaidOnce) {
    auto& web = app.fakes().webView;
    for (int i = 0; i < 5; ++i)
        web.sendEventError("messages", i % 2 ? "message-too-large" : "untrusted-sender", "https://ads.example.net");
    app.engine().pump();
    auto* scaffold = testkit::findState<material::ScaffoldState>(app.view());
    ASSERT_NE(scaffold, nullptr);
    ASSERT_TRUE(scaffold->currentNotice());
    EXPECT_EQ(*scaffold->currentNotice(), "Download refused: https://ads.example.net is not a Veltrin Delivery page.");
    EXPECT_EQ(scaffold->queuedNotices(), 0u);
    web.sendEventError("messages", "message-too-large", testkit::homeOrigin(VELTRIN_HOME_URL));
    app.engine().pump();
    EXPECT_EQ(scaffold->queuedNotices(), 1u);
    app.engine().advance(material::ScaffoldState::kNoticeDuration + Milliseconds(10));
    EXPECT_EQ(*scaffold->currentNotice(), "Download failed: the page sent more at once than can be taken.");
}

TEST_F(ShellDownloads, NoticeShowsAtTheBottomAndClosesByItself) {
    app.fakes().webView.sendLoadingState("navigationCompleted");
    app.fakes().webView.sendMessage(download("report.pdf", "%PDF"), testkit::homeOrigin(VELTRIN_HOME_URL));
    ASSERT_TRUE(
        app.engine().runUntil([&] { return testkit::findTextStartingWith(app.view(), "Downloaded to ") != nullptr; }));
    Element* notice = testkit::findTextStartingWith(app.view(), "Downloaded to ");
    const std::string expected = "Downloaded to " + (home.downloads() / "report.pdf").string();
    EXPECT_EQ(static_cast<const Text&>(notice->widget()).text, expected);
    EXPECT_GT(notice->globalRect().y, 820 - 48);
    // Above the web page: the bar's colour covers the platform view's rectangle.
    EXPECT_EQ(app.backend().pixel(1000, 815), material::lightScheme().inverseSurface);
    app.engine().advance(material::ScaffoldState::kNoticeDuration - Milliseconds(100));
    EXPECT_NE(testkit::findTextStartingWith(app.view(), "Downloaded to "), nullptr);
    app.engine().advance(Milliseconds(200));
    EXPECT_EQ(testkit::findTextStartingWith(app.view(), "Downloaded to "), nullptr);
}

TEST_F(ShellDownloads, FailuresShowANoticeAndForeignPagesAreRefused) {
    auto& web = app.fakes().webView;
    // Not a download at all: ignored silently.
    web.sendMessage(Json{{"type", "Download"}, {"fileName", "a.txt"}}, testkit::homeOrigin(VELTRIN_HOME_URL));
    app.engine().pump();
    EXPECT_EQ(testkit::findTextStartingWith(app.view(), "Download"), nullptr);
    // Another site's page: nothing is written, and the user learns why.
    web.sendMessage(download("evil.txt", "x"), "https://elsewhere.example");
    app.engine().pump();
    EXPECT_NE(
        testkit::findText(app.view(), "Download refused: https://elsewhere.example is not a Veltrin Delivery page."),
        nullptr);
    EXPECT_FALSE(std::filesystem::exists(home.downloads() / "evil.txt"));
    app.engine().advance(material::ScaffoldState::kNoticeDuration + Milliseconds(1000));
    // Malformed Base64 from the home site: a failure notice.
    web.sendMessage(Json{{"type", "download"}, {"fileName", "b.bin"}, {"encoding", "base64"}, {"content", "abc"}},
                    testkit::homeOrigin(VELTRIN_HOME_URL));
    ASSERT_TRUE(app.engine().runUntil(
        [&] { return testkit::findTextStartingWith(app.view(), "Download failed: ") != nullptr; }));
    EXPECT_FALSE(std::filesystem::exists(home.downloads() / "b.bin"));
}

TEST_F(ShellDownloads, ScreenRemovedWhileSavingWritesTheFileWithoutNotice) {
    app.fakes().webView.sendMessage(download("late.txt", "still saved"), testkit::homeOrigin(VELTRIN_HOME_URL));
    app.engine().loop().runUntilIdle();  // the message is in hand, its save under way
    app.view().clear();
    ASSERT_TRUE(app.engine().runUntil([&] { return std::filesystem::exists(home.downloads() / "late.txt"); }));
    app.engine().loop().runUntil([] { return false; }, Milliseconds(200));
    EXPECT_EQ(readFile(home.downloads() / "late.txt"), "still saved");
    EXPECT_TRUE(errors.errors.empty()) << errors.errors.front();
}

// The web view's own downloads: the web view writes into the place the application gives it,
// and the application names the finished file.
class WebViewDownloads : public ::testing::Test {
protected:
    WebViewDownloads() {
        app.start();
        app.fakes().webView.sendLoadingState("navigationCompleted");
        app.engine().pump();
    }
    // Announces a download and waits for the destination the application gives it.
    std::string start(int id, const std::string& name, const std::string& origin) {
        auto& web = app.fakes().webView;
        const std::size_t before = web.calls.size();
        web.sendDownloadEvent({{"kind", "started"},
                               {"downloadId", id},
                               {"suggestedName", name},
                               {"url", testkit::homeOrigin(VELTRIN_HOME_URL) + "/export"},
                               {"origin", origin}});
        app.engine().runUntil([&] {
            for (std::size_t i = before; i < web.calls.size(); ++i)
                if (web.calls[i].method == "setDownloadDestination" || web.calls[i].method == "cancelDownload")
                    return true;
            return false;
        });
        const auto& answer = web.calls.back();
        if (answer.method != "setDownloadDestination") return {};
        EXPECT_EQ(answer.arguments.at("downloadId"), id);
        return answer.arguments.at("path");
    }
    std::string finish(int id, const std::string& destination, const std::string& bytes) {
        std::ofstream(destination, std::ios::binary) << bytes;
        app.fakes().webView.sendDownloadEvent({{"kind", "finished"}, {"downloadId", id}});
        app.engine().runUntil([&] { return testkit::findTextStartingWith(app.view(), "Downloaded to ") != nullptr; });
        Element* notice = testkit::findTextStartingWith(app.view(), "Downloaded to ");
        return notice ? static_cast<const Text&>(notice->widget()).text.substr(14) : std::string();
    }
    TemporaryHome home;
    AppHarness app{VELTRIN_BUNDLE_DIR};
};

TEST_F(WebViewDownloads, FinishedDownloadGetsItsSafeNameAndANotice) {
    const std::string destination = start(7, "../Q3 report.pdf", testkit::homeOrigin(VELTRIN_HOME_URL));
    ASSERT_FALSE(destination.empty());
    EXPECT_EQ(std::filesystem::path(destination).parent_path(), home.downloads());
    EXPECT_EQ(std::filesystem::path(destination).filename().string().rfind(".veltrin-download-", 0), 0u)
        << "written under a hidden name until finished";
    const std::string saved = finish(7, destination, "%PDF-1.7 ...");
    EXPECT_EQ(saved, (home.downloads() / "_._Q3 report.pdf").string());
    EXPECT_EQ(readFile(saved), "%PDF-1.7 ...");
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(WebViewDownloads, ATakenNameGetsATimeStampAndNothingIsReplaced) {
    std::filesystem::create_directories(home.downloads());
    std::ofstream(home.downloads() / "orders.csv") << "older";
    const std::string saved = finish(1, start(1, "orders.csv", testkit::homeOrigin(VELTRIN_HOME_URL)), "newer");
    EXPECT_EQ(readFile(home.downloads() / "orders.csv"), "older");
    ASSERT_EQ(std::filesystem::path(saved).filename().string().rfind("orders_", 0), 0u) << saved;
    EXPECT_EQ(std::filesystem::path(saved).extension(), ".csv");
    EXPECT_EQ(readFile(saved), "newer");
}

TEST_F(WebViewDownloads, ForeignPagesCannotDownloadAndFailuresAreReported) {
    EXPECT_EQ(start(2, "evil.exe", "https://elsewhere.example"), "");
    EXPECT_EQ(app.fakes().webView.calls.back().method, "cancelDownload");
    EXPECT_FALSE(std::filesystem::exists(home.downloads() / "evil.exe"));
    ASSERT_TRUE(app.engine().runUntil([&] {
        return testkit::findText(app.view(),
                                 "Download refused: https://elsewhere.example is not a Veltrin Delivery page.") !=
               nullptr;
    }));
    app.engine().advance(material::ScaffoldState::kNoticeDuration + Milliseconds(1000));

    const std::string destination = start(3, "big.zip", testkit::homeOrigin(VELTRIN_HOME_URL));
    std::ofstream(destination) << "partial";
    app.fakes().webView.sendDownloadEvent(
        {{"kind", "failed"}, {"downloadId", 3}, {"message", "The connection was reset"}});
    ASSERT_TRUE(app.engine().runUntil(
        [&] { return testkit::findText(app.view(), "Download failed: The connection was reset") != nullptr; }));
    EXPECT_FALSE(std::filesystem::exists(destination)) << "nothing that looks like the download is left";
    EXPECT_FALSE(std::filesystem::exists(home.downloads() / "big.zip"));
}

TEST_F(ShellDownloads, APageThatCouldNotReadItsFileSaysSo) {
    app.fakes().webView.sendMessage(
        Json{{"type", "downloadFailed"}, {"fileName", "orders.csv"}, {"reason", "The blob was revoked."}},
        testkit::homeOrigin(VELTRIN_HOME_URL));
    app.engine().pump();
    EXPECT_NE(testkit::findText(app.view(), "Download failed: orders.csv: The blob was revoked."), nullptr);
    EXPECT_FALSE(std::filesystem::exists(home.downloads()));
}

TEST_F(ShellAfterALoadFailure, ADownloadUnderWayDuringARetryNeverReachesTheNewWebView) {
    // The failed web view still announces a download; its step waits for the disk (held busy
    // here) while the user presses Retry, which releases that web view and makes a new one.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    for (int i = 0; i < 16; ++i) WorkerPool::shared().submit([released] { released.wait(); });
    web.sendDownloadEvent({{"kind", "started"},
                           {"downloadId", 5},
                           {"suggestedName", "late.csv"},
                           {"url", testkit::homeOrigin(VELTRIN_HOME_URL) + "/late.csv"},
                           {"origin", testkit::homeOrigin(VELTRIN_HOME_URL)}},
                          1);
    app.engine().loop().runUntilIdle();
    web.loadFailure.reset();
    Element* retry = testkit::findText(app.view(), "Retry");
    ASSERT_NE(retry, nullptr);
    tap(app, retry->globalRect().center());
    release->set_value();
    app.engine().loop().runUntil([] { return false; }, Milliseconds(300));
    app.engine().pump();
    ASSERT_EQ(web.viewsCreated, 2);
    // The step finished against the released web view, which passes nothing on: no request
    // about download 5 went to either view after the release.
    for (const auto& call : web.calls) {
        if (call.method == "setDownloadDestination" || call.method == "cancelDownload") {
            EXPECT_NE(call.arguments.value("viewId", 0), 2) << call.arguments.dump();
        }
    }
    EXPECT_TRUE(errors.errors.empty()) << errors.errors.front();
    EXPECT_EQ(testkit::findText(app.view(), "Retry"), nullptr);
}
