// The page and what keeps it going, without a screen: a failed load and Refresh, a process that
// dies once and again, a page that stops answering, and a page let go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/headless_loop.h"
#include "fake_plugins.h"
#include "page_failure_text.h"
#include "page_session.h"

namespace veltrin::app::internal {
namespace {

// Feeds a PageSession with web view events and loading states, then reads its failure, its
// question and the calls that reached the fake web view. Events go through send(), which passes
// them along the plugin channel and runs the loop until idle, while loading states are given to
// the session directly. Time moves only through loop_.advance(), so waits are exact to the
// millisecond; kPatience is how long a busy page is left before the session asks. SetUp follows an
// initialised controller, and TearDown lets go of it before the loop ends.
constexpr Milliseconds kPatience{1000};

class Page : public testing::Test {
protected:
    // The error sink comes first so that a failure inside the detached initialize() fails the
    // test. The loop then has to run to finish that task before the session follows the
    // controller.
    void SetUp() override {
        setUnhandledErrorSink([](std::exception_ptr e) { ADD_FAILURE() << "unhandled: " << describeError(e); });
        detach(webView_->initialize());
        loop_.runUntilIdle();
        session_.follow(webView_);
    }
    void TearDown() override {
        // The web view goes while the loop still runs, so its last request is answered.
        session_.forget();
        webView_.reset();
        loop_.runUntilIdle();
        // The sink is set through a free function, not held by the fixture, so it would otherwise
        // stay in place for later tests.
        setUnhandledErrorSink(nullptr);
    }
    // Once this returns the event has been handled, but pending waits have not moved on.
    void send(const std::string& channel, const Json& event) {
        fake_.sendEvent(channel, event);
        loop_.runUntilIdle();
    }
    // Arguments come back in call order, so both the count and the index of a call mean something.
    std::vector<Json> callsOf(const std::string& method) const {
        std::vector<Json> found;
        for (const auto& call : fake_.calls)
            if (call.method == method) found.push_back(call.arguments);
        return found;
    }
    void refresh() {
        session_.refresh();
        loop_.runUntilIdle();
    }

    // The order of these members matters: the loop is built first and destroyed last, since those
    // below refer to it.
    HeadlessLoop loop_;
    CurrentLoop current_{loop_};
    PluginRegistry registry_{loop_};
    testkit::FakeWebView fake_{registry_};
    std::shared_ptr<plugins::WebViewController> webView_ = std::make_shared<plugins::WebViewController>(registry_);
    int changes_ = 0, asked_ = 0;
    // Its callbacks write to the counters through `this`, so the counters are declared before it.
    PageSession session_{kPatience, [this] { ++changes_; }, [this] { ++asked_; }};
};

TEST_F(Page, AFailedLoadShowsItsTextAndRefreshLoadsTheSameAddressAgain) {
    send("load_failed", {{"url", "https://erp.example.com/orders"}, {"kind", "connectionRefused"}, {"message", "x"}});
    ASSERT_TRUE(session_.failure());
    // Built by hand to match the event, so the check follows describeLoadFailure instead of fixing
    // its wording here.
    plugins::LoadFailure failure;
    failure.url = "https://erp.example.com/orders";
    failure.kind = plugins::LoadFailureKind::connectionRefused;
    failure.message = "x";
    EXPECT_EQ(session_.failure()->text, describeLoadFailure(failure));
    EXPECT_EQ(changes_, 1);

    refresh();
    // Stops the test if there is no call, as the next line indexes the first one.
    ASSERT_EQ(callsOf("loadUrl").size(), 1u);
    EXPECT_EQ(callsOf("loadUrl")[0]["url"], "https://erp.example.com/orders");
    EXPECT_TRUE(callsOf("reload").empty());
    EXPECT_TRUE(session_.failure()) << "until a page arrives";

    session_.loadingStateChanged(plugins::LoadingState::none);
    EXPECT_TRUE(session_.failure()) << "a load that ends without a page keeps it";
    session_.loadingStateChanged(plugins::LoadingState::navigationCompleted);
    EXPECT_FALSE(session_.failure());
    // One change for the failure appearing and one for it going; Refresh and the load that ended
    // without a page added none.
    EXPECT_EQ(changes_, 2);
    refresh();
    EXPECT_EQ(callsOf("reload").size(), 1u) << "with no failure Refresh reloads";
}

TEST_F(Page, ACrashIsReloadedOnceAndASecondSoonAfterIsTheUsersToDecide) {
    send("process_failed", {{"reason", "crashed"}});
    EXPECT_EQ(callsOf("reload").size(), 1u);
    EXPECT_FALSE(session_.failure());
    // Has to stay within CrashRecovery::kWindow, or the second crash would count as a first one
    // and be reloaded.
    loop_.advance(Milliseconds(5000));
    send("process_failed", {{"reason", "crashed"}});
    EXPECT_EQ(callsOf("reload").size(), 1u) << "not reloaded again by itself";
    ASSERT_TRUE(session_.failure());
    EXPECT_EQ(session_.failure()->text, kPageStoppedText);
    refresh();
    EXPECT_EQ(callsOf("reload").size(), 2u) << "Retry reloads: there is no address to load";

    // Long after, a crash is once again brought back by itself.
    session_.loadingStateChanged(plugins::LoadingState::navigationCompleted);
    // One millisecond past the window. The reload count then goes from 2, one automatic and one by
    // Retry, to 3.
    loop_.advance(CrashRecovery::kWindow + Milliseconds(1));
    send("process_failed", {{"reason", "memory"}});
    EXPECT_EQ(callsOf("reload").size(), 3u);
    EXPECT_FALSE(session_.failure());
}

TEST_F(Page, APageThatStaysBusyIsAskedAboutAndEachAnswerEndsTheQuestion) {
    send("responsiveness", {{"responsive", false}});
    // Stops at 999 of 1000 ms; the single millisecond added next shows that the question comes
    // exactly at the limit.
    loop_.advance(kPatience - Milliseconds(1));
    EXPECT_FALSE(session_.asking()) << "a busy page is given time";
    loop_.advance(Milliseconds(1));
    EXPECT_TRUE(session_.asking());
    EXPECT_EQ(asked_, 1);

    refresh();  // the question's Reload
    EXPECT_FALSE(session_.asking());
    EXPECT_EQ(callsOf("reload").size(), 1u);
    // A reload ends the question but not the busy state, so the wait starts over and a full
    // kPatience brings it back.
    loop_.advance(kPatience);
    EXPECT_TRUE(session_.asking()) << "still busy: asked again after another while";
    session_.waitForPage();
    EXPECT_FALSE(session_.asking());
    send("responsiveness", {{"responsive", true}});
    // Twice the patience, so a wait left running by waitForPage() would have run out and shown
    // itself.
    loop_.advance(kPatience * 2);
    EXPECT_FALSE(session_.asking()) << "it answers: nothing more to ask";

    send("responsiveness", {{"responsive", false}});
    loop_.advance(kPatience);
    ASSERT_TRUE(session_.asking());
    // A committed document is enough here, whereas a failure stays until navigationCompleted.
    session_.loadingStateChanged(plugins::LoadingState::committed);
    EXPECT_FALSE(session_.asking()) << "a new document ends the question about the old one";
}

TEST_F(Page, APageLetGoSaysNothingMore) {
    send("load_failed", {{"url", "https://erp.example.com/"}, {"kind", "timeout"}, {"message", "slow"}});
    ASSERT_TRUE(session_.failure());
    session_.forget();
    EXPECT_FALSE(session_.failure());
    // Read after forget(), so a change reported by letting go itself is not counted against the
    // events that follow.
    const int changes = changes_;
    // The controller still exists and the fake still sends; only the session has stopped
    // following.
    send("load_failed", {{"url", "https://erp.example.com/"}, {"kind", "timeout"}, {"message", "slow"}});
    send("process_failed", {{"reason", "crashed"}});
    send("responsiveness", {{"responsive", false}});
    // Long enough for a question to come up if the busy report had started a wait.
    loop_.advance(kPatience * 2);
    EXPECT_FALSE(session_.failure());
    EXPECT_FALSE(session_.asking());
    EXPECT_TRUE(callsOf("reload").empty());
    EXPECT_EQ(changes_, changes);
}

}  // namespace
}  // namespace veltrin::app::internal
