#include <gtest/gtest.h>

#include "engine/headless_loop.h"
#include "engine/stream.h"

using namespace veltrin;

TEST(Streams, SingleSubscriptionAdmitsOneListenerOverItsLife) {
    StreamController<int> c(false);
    auto s = c.stream();
    std::vector<int> got;
    auto sub = s.listen([&](int v) { got.push_back(v); });
    EXPECT_THROW((void)s.listen([](int) {}), StateError);
    sub.cancel();
    EXPECT_THROW((void)s.listen([](int) {}), StateError) << "not even after cancelling";
    c.add(1);
    EXPECT_TRUE(got.empty());
}

TEST(Streams, BroadcastDeliversToEveryListenerInOrder) {
    StreamController<int> c(true);
    std::vector<std::string> got;
    auto a = c.stream().listen([&](int v) { got.push_back("a" + std::to_string(v)); });
    auto b = c.stream().listen([&](int v) { got.push_back("b" + std::to_string(v)); });
    c.add(1);
    // Cancelled between the two values, so the first listener gets 1 but not 2, and the second
    // gets both.
    a.cancel();
    c.add(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "b2"}));
}

TEST(Streams, ListenerCancellingItselfDuringDeliveryIsSafe) {
    StreamController<int> c(true);
    int calls = 0;
    // Declared before listen() so that the callback can refer to the subscription it is about to
    // cancel.
    Subscription sub;
    sub = c.stream().listen([&](int) {
        ++calls;
        sub.cancel();
    });
    c.add(1);
    c.add(2);
    EXPECT_EQ(calls, 1);
}

TEST(Streams, ErrorsGoToTheErrorHandlerOrAreReported) {
    std::vector<std::string> reported;
    setUnhandledErrorSink([&](std::exception_ptr e) { reported.push_back(describeError(e)); });
    StreamController<int> c(true);
    std::vector<std::string> handled;
    auto withHandler =
        c.stream().listen([](int) {}, [&](std::exception_ptr e) { handled.push_back(describeError(e)); });
    c.addError(std::make_exception_ptr(std::runtime_error("bad message")));
    // Otherwise this handler would also receive the second error, which is meant to find only a
    // listener without one.
    withHandler.cancel();
    auto withoutHandler = c.stream().listen([](int) {});
    c.addError(std::make_exception_ptr(std::runtime_error("nobody listens for errors")));
    // The sink refers to the local vector, so it must be taken out before the test returns.
    setUnhandledErrorSink(nullptr);
    EXPECT_EQ(handled, std::vector<std::string>{"bad message"});
    EXPECT_EQ(reported, std::vector<std::string>{"nobody listens for errors"});
}

TEST(Streams, ClosedStreamDeliversNothing) {
    StreamController<int> c(true);
    int calls = 0;
    auto s = c.stream().listen([&](int) { ++calls; });
    c.close();
    c.add(1);
    EXPECT_EQ(calls, 0);
}

// A listener lives exactly as long as its subscription: moving it keeps the listener, dropping or
// replacing it ends it, and a subscription outliving its stream is harmless.
TEST(Streams, ASubscriptionEndsItsListenerWhenDroppedOrReplaced) {
    StreamController<int> c(true);
    std::vector<std::string> got;
    {
        Subscription scoped = c.stream().listen([&](int v) { got.push_back("scoped" + std::to_string(v)); });
        c.add(1);
    }
    c.add(2);
    Subscription kept = c.stream().listen([&](int v) { got.push_back("first" + std::to_string(v)); });
    Subscription moved = std::move(kept);
    EXPECT_FALSE(kept.active());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    c.add(3);
    moved = c.stream().listen([&](int v) { got.push_back("second" + std::to_string(v)); });
    c.add(4);
    EXPECT_EQ(got, (std::vector<std::string>{"scoped1", "first3", "second4"}));

    auto outliving = std::make_unique<StreamController<int>>(true);
    Subscription late = outliving->stream().listen([](int) {});
    outliving.reset();
    late.cancel();
    EXPECT_FALSE(late.active());
}

// A stream that holds what comes before anyone listens hands it to its first listener, from the
// loop and in order, errors in their place; what comes while that is under way waits behind it,
// and once it is done events go straight through as on any stream. Beyond its limit it keeps
// the first events and drops the rest; a stream without the hold drops what nobody heard.
TEST(Streams, AHoldingStreamHandsWhatCameBeforeToItsFirstListener) {
    HeadlessLoop loop;
    CurrentLoop current(loop);
    for (const bool broadcast : {false, true}) {
        SCOPED_TRACE(broadcast ? "broadcast" : "single subscription");
        StreamController<int> c(broadcast, 3);
        c.add(1);
        c.addError(std::make_exception_ptr(std::runtime_error("refused")));
        c.add(2);
        c.add(3);  // beyond the limit of three
        std::vector<std::string> got;
        auto sub = c.stream().listen([&](int v) { got.push_back(std::to_string(v)); },
                                     [&](std::exception_ptr e) { got.push_back(describeError(e)); });
        EXPECT_TRUE(got.empty()) << "handed over inside listen";
        c.add(4);
        EXPECT_TRUE(got.empty()) << "a later event went ahead of the held ones";
        loop.runUntilIdle();
        EXPECT_EQ(got, (std::vector<std::string>{"1", "refused", "2", "4"}));
        c.add(5);
        EXPECT_EQ(got.back(), "5") << "not straight through after the hand-over";
        if (broadcast) {
            // A later listener gets only what comes after it.
            std::vector<int> second;
            auto other = c.stream().listen([&](int v) { second.push_back(v); });
            loop.runUntilIdle();
            c.add(6);
            EXPECT_EQ(second, std::vector<int>{6});
        }
    }
    StreamController<int> dropping(true);
    dropping.add(1);
    std::vector<int> heard;
    auto sub = dropping.stream().listen([&](int v) { heard.push_back(v); });
    loop.runUntilIdle();
    dropping.add(2);
    EXPECT_EQ(heard, std::vector<int>{2});
    // A stream closed before its held events were handed over hands over nothing.
    StreamController<int> closing(true, 8);
    closing.add(1);
    std::vector<int> none;
    auto late = closing.stream().listen([&](int v) { none.push_back(v); });
    closing.close();
    loop.runUntilIdle();
    EXPECT_TRUE(none.empty());
}
