// Every way a file reaches the Downloads folder, without a screen: the web view's own downloads
// (refused, placed, named, cancelled), a page's whole download, and what the user is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "download_coordinator.h"
#include "engine/channels.h"
#include "engine/headless_loop.h"
#include "engine/worker_pool.h"
#include "fake_plugins.h"
#include "home_address.h"
#include "test_environment.h"

namespace veltrin::app::internal {
namespace {

namespace fs = std::filesystem;
using Kind = plugins::DownloadEvent::Kind;

// Fixture that feeds events and page messages straight to the coordinator and records what comes
// out: notices in order, a count of change callbacks, and the calls that reach the fake web view.
// Members are built from the top down and destroyed in reverse, so the loop precedes the registry
// that takes it, and the registry precedes the fake that takes it.
class Downloads : public testing::Test {
protected:
    void SetUp() override {
        setUnhandledErrorSink([](std::exception_ptr e) { ADD_FAILURE() << "unhandled: " << describeError(e); });
        coordinator_->setOnChange([this] { ++changes_; });
        webView_ = newWebView();
        coordinator_->setWebView(webView_);
    }
    void TearDown() override {
        // Everything goes while the loop still runs, so the web views' last requests are answered.
        coordinator_->close();
        coordinator_.reset();
        webView_.reset();
        settle();
        // Cleared only after the last settle, so an error surfacing during the shutdown above
        // still fails the test.
        setUnhandledErrorSink(nullptr);
    }
    // Runs the loop and the workers until neither has anything left to do.
    void settle() {
        // Workers come first because what they finish may queue work on the loop, and that work
        // may in turn feed the workers. A pass in which the loop ran nothing ends it: one queued
        // task gives a count of 1 and another round, then 0 stops.
        do {
            WorkerPool::shared().waitUntilIdle();
        } while (loop_.runUntilIdle() > 0);
    }

    // Settles before returning, so initialization has run as far as it can. The caller decides
    // whether the coordinator gets the view, which lets a test swap in a second one while webView_
    // still holds the first.
    std::shared_ptr<plugins::WebViewController> newWebView() {
        auto webView = std::make_shared<plugins::WebViewController>(registry_);
        detach(webView->initialize());
        settle();
        return webView;
    }
    // The origin stays empty for progress, finished and failed events, so those can be tied to
    // their download only by the id.
    static plugins::DownloadEvent event(Kind kind, int id, const std::string& origin = {}) {
        plugins::DownloadEvent e;
        e.kind = kind;
        e.downloadId = id;
        e.origin = origin;
        return e;
    }
    static plugins::DownloadEvent started(int id, const std::string& origin, const std::string& name) {
        plugins::DownloadEvent e = event(Kind::started, id, origin);
        e.suggestedName = name;
        e.url = origin + "/export/" + name;
        return e;
    }
    // Settling here lets a test check calls, notices and files right after the event.
    void take(plugins::DownloadEvent e) {
        detach(coordinator_->takeWebViewEvent(std::move(e)));
        settle();
    }
    // The calls of one method the fake web view was given, with the view each named.
    std::vector<Json> callsOf(const std::string& method) const {
        std::vector<Json> found;
        for (const auto& call : fake_.calls)
            if (call.method == method) found.push_back(call.arguments);
        return found;
    }

    const std::string home_ = testkit::homeOrigin(homeAddress());
    testkit::TemporaryHome folder_;
    HeadlessLoop loop_;
    CurrentLoop current_{loop_};
    PluginRegistry registry_{loop_};
    testkit::FakeWebView fake_{registry_};
    std::vector<std::string> notices_;
    int changes_ = 0;
    // The callback writes to notices_, which therefore has to be declared above this member.
    std::shared_ptr<DownloadCoordinator> coordinator_ =
        std::make_shared<DownloadCoordinator>([this](const std::string& notice) { notices_.push_back(notice); });
    std::shared_ptr<plugins::WebViewController> webView_;
};

TEST_F(Downloads, AWebViewDownloadFromAnotherSiteIsCancelledAndSaidSo) {
    take(started(3, "https://ads.example.net", "tracker.exe"));
    ASSERT_EQ(callsOf("cancelDownload").size(), 1u);
    EXPECT_EQ(callsOf("cancelDownload")[0]["downloadId"], 3);
    EXPECT_TRUE(callsOf("setDownloadDestination").empty());
    EXPECT_EQ(notices_,
              std::vector<std::string>{"Download refused: https://ads.example.net is not a Veltrin Delivery page."});
    EXPECT_FALSE(coordinator_->anyUnderWay());
}

TEST_F(Downloads, AWebViewDownloadIsPlacedShownAndNamedWhenFinished) {
    take(started(4, home_, "orders.csv"));
    const auto placed = callsOf("setDownloadDestination");
    ASSERT_EQ(placed.size(), 1u);
    const fs::path temporary = placed[0]["path"].get<std::string>();
    EXPECT_EQ(temporary.parent_path(), folder_.downloads());
    EXPECT_TRUE(coordinator_->anyUnderWay());

    plugins::DownloadEvent progress = event(Kind::progress, 4);
    progress.receivedBytes = 5;
    progress.totalBytes = 10;
    // Read after the start event, so only changes caused by the progress event count.
    const int changesBefore = changes_;
    take(progress);
    EXPECT_GT(changes_, changesBefore) << "the bar showing it is told";
    auto shown = coordinator_->underWay();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "orders.csv");
    EXPECT_EQ(shown[0].received, 5u);
    EXPECT_EQ(shown[0].total, 10u);

    // The test plays the web view's part and puts the bytes at the path the coordinator chose; the
    // finished event then has a file to move to its final name.
    testkit::writeFile(temporary, "a;b\n1;2\n");
    take(event(Kind::finished, 4));
    const fs::path saved = folder_.downloads() / "orders.csv";
    // Comparing the whole list also proves that the start and the progress gave no notice.
    EXPECT_EQ(notices_, std::vector<std::string>{"Downloaded to " + saved.string()});
    EXPECT_EQ(testkit::readFile(saved), "a;b\n1;2\n");
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(coordinator_->anyUnderWay());
    EXPECT_TRUE(coordinator_->underWay().empty());
}

// The user's cancel goes to the web view that announced the download, even after a Retry gave
// the screen a new one, and the end says "cancelled", not "failed".
TEST_F(Downloads, ACancelledDownloadIsCancelledWhereItRunsAndSaidSo) {
    take(started(5, home_, "report.pdf"));
    const fs::path temporary = callsOf("setDownloadDestination").at(0)["path"].get<std::string>();
    // Must be read before newWebView() runs, since the second view changes lastViewId.
    const int firstView = fake_.lastViewId;
    coordinator_->setWebView(newWebView());
    ASSERT_NE(fake_.lastViewId, firstView);

    auto shown = coordinator_->underWay();
    ASSERT_EQ(shown.size(), 1u);
    shown[0].cancel();
    shown[0].cancel();  // a second press changes nothing
    settle();
    const auto cancels = callsOf("cancelDownload");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0]["viewId"], firstView);
    EXPECT_EQ(cancels[0]["downloadId"], 5);

    // Gives the clean-up a real file to remove; otherwise the last check would pass trivially.
    testkit::writeFile(temporary, "partial");
    // A cancelled download ends with the same kind of event as a broken one, yet the notice
    // expected is the cancelled one, without the event's message.
    plugins::DownloadEvent failed = event(Kind::failed, 5);
    failed.message = "Cancelled";
    take(failed);
    EXPECT_EQ(notices_, std::vector<std::string>{"Download cancelled: report.pdf"});
    EXPECT_FALSE(fs::exists(temporary)) << "the partial file goes";
}

TEST_F(Downloads, APageDownloadIsSavedAndARefusedOneSaysWhy) {
    detach(coordinator_->takePageMessage(Json{{"type", "download"}, {"fileName", "stock.csv"}, {"content", "x;y"}},
                                         home_, home_ + "/stock"));
    ASSERT_TRUE(loop_.runUntil([&] { return !notices_.empty(); }));
    EXPECT_EQ(notices_.back(), "Downloaded to " + (folder_.downloads() / "stock.csv").string());
    EXPECT_EQ(testkit::readFile(folder_.downloads() / "stock.csv"), "x;y");

    detach(coordinator_->takePageMessage(Json{{"type", "download"}, {"fileName", "a.csv"}, {"content", "x"}},
                                         "https://ads.example.net", ""));
    // The first notice is still in the list, so the refusal is awaited as the second.
    ASSERT_TRUE(loop_.runUntil([&] { return notices_.size() == 2; }));
    EXPECT_EQ(notices_.back(), "Download refused: https://ads.example.net is not a Veltrin Delivery page.");
    EXPECT_FALSE(fs::exists(folder_.downloads() / "a.csv"));
}

TEST_F(Downloads, AfterTheScreenIsGoneNothingMoreIsSaid) {
    take(started(6, home_, "late.csv"));
    coordinator_->close();
    // Taken after close(), so a change reported by closing itself is not counted. TearDown closes
    // again, so a second close() has to be harmless.
    const int changesBefore = changes_;
    take(event(Kind::failed, 6));
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(changes_, changesBefore);
}

}  // namespace
}  // namespace veltrin::app::internal
