/*
 * Runs method calls and events through a plug-in registry on a headless loop and compares what
 * arrives. The fixture turns each asynchronous call into one line of text, so value, error and
 * abandoned replies can be compared alike. The second test sends from other threads and then shows
 * that delivery waits for the loop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "channel_call.h"
#include "engine/channels.h"
#include "engine/headless_loop.h"

using namespace veltrin;

namespace {

struct Channels : ::testing::Test {
    // Awaits one call and returns "value:<json>" or "error:<code>:<text>".
    std::string call(const std::string& channel, const std::string& method, Json args = nullptr) {
        testkit::ChannelCall call(registry, channel, method, std::move(args));
        // A reply needs the loop to turn before it arrives; the limit of 5000 ms keeps a lost one
        // from hanging the test.
        loop.runUntil([&] { return call.done(); }, Milliseconds(5000));
        return call.outcome();
    }

    // Declared first because the two members below take it by reference; being destroyed last, it
    // outlives them.
    HeadlessLoop loop;
    CurrentLoop current{loop};
    PluginRegistry registry{loop};
};

}  // namespace

TEST_F(Channels, RepliesErrorsAndMissingPlugins) {
    registry.setMethodHandler("calc", [](const std::string& method, const Json& args, MethodReply reply) {
        if (method == "double") return reply.success(args.at("x").get<int>() * 2);
        if (method == "refuse") return reply.error("refused", "No, thank you");
        if (method == "forget") return;  // the reply is dropped unanswered
        reply.notImplemented(method);
    });
    EXPECT_EQ(call("calc", "double", {{"x", 21}}), "value:42");
    EXPECT_EQ(call("calc", "refuse"), "error:refused:No, thank you");
    EXPECT_EQ(call("calc", "square"), "error:not-implemented:The method square is not implemented");
    EXPECT_EQ(call("nothing", "x").rfind("error:missing-plugin:", 0), 0u);
    // Dropping the reply still completes the call, with an outcome that begins with "exception:"
    // and not "error:".
    EXPECT_EQ(call("calc", "forget"), "exception:The operation was abandoned before it completed");
}

TEST_F(Channels, RepliesAndEventsFromOtherThreadsArriveOnTheLoopThread) {
    const auto loopThread = std::this_thread::get_id();
    std::thread worker;
    registry.setMethodHandler("async", [&](const std::string&, const Json&, MethodReply reply) {
        worker = std::thread([r = std::move(reply)]() mutable { r.success("from a thread"); });
    });
    std::vector<std::pair<Json, std::thread::id>> events;
    auto sub = registry.events("async/events").listen([&](const Json& e) {
        events.emplace_back(e, std::this_thread::get_id());
    });
    EXPECT_EQ(call("async", "go"), "value:\"from a thread\"");
    // The reply can arrive while the thread is still finishing, and destroying a joinable
    // std::thread would end the program.
    worker.join();
    auto sink = registry.eventSink("async/events");
    // Joined at once, so both events have been sent before the list is checked: an empty list then
    // means queued, not late.
    std::thread([sink] {
        sink->success(1);
        sink->success(2);
    }).join();
    EXPECT_TRUE(events.empty()) << "events wait for the loop";
    loop.runUntilIdle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, 1);
    EXPECT_EQ(events[1].first, 2);
    EXPECT_EQ(events[1].second, loopThread);
}
