// The asynchronous core: tasks, completers, detached work, timers, workers, teardown.
#include <gtest/gtest.h>

#include <thread>

#include "engine/channels.h"
#include "engine/headless_loop.h"
#include "engine/task.h"
#include "engine/worker_pool.h"

using namespace veltrin;

namespace {

// Runs coroutine tasks on a loop that moves only when a test tells it to, so the state can be
// checked both before and after a resumption. The fixture makes that loop the current one and
// gathers errors nobody handled into reported. Most tests follow one course: start a coroutine
// that waits, complete or drop what it waits for, run the loop, then read the log. The small
// coroutines below serve as the awaited work and as the awaiter that writes down how it ended.
struct LoopFixture : ::testing::Test {
    LoopFixture() {
        setUnhandledErrorSink([this](std::exception_ptr e) { reported.push_back(describeError(e)); });
    }
    ~LoopFixture() override {
        loop.discardPending();
        // The sink captures this and writes to reported. The destructor body runs before members
        // are destroyed, so the sink is taken away while reported still exists.
        setUnhandledErrorSink(nullptr);
    }
    HeadlessLoop loop;
    // Must stay below loop: members are initialised in the order they are declared, and this one
    // is built from the loop. It is also destroyed before it.
    CurrentLoop current{loop};
    std::vector<std::string> reported;
};

// The completer is held by reference but touched only to get the future. Tasks start eagerly, so
// that happens during the call itself, and the completer may be gone by the time the body resumes.
Task<int> valueAfter(Completer<int>& c) {
    int v = co_await c.future();
    co_return v * 2;
}

// The throw comes after the suspension, so it happens while the loop is resuming the body, when
// the call that started the task has long returned.
Task<int> failsAfterSuspending(Completer<int>& c) {
    co_await c.future();
    throw std::runtime_error("failed after a suspension");
}

// The inner task is taken by value, so this coroutine's frame owns it for as long as it waits. The
// log is only referenced and has to outlive the task.
Task<void> recordInto(std::vector<std::string>& log, Task<int> inner) {
    try {
        int v = co_await inner;
        log.push_back("value " + std::to_string(v));
    } catch (const std::exception& e) {
        log.push_back(std::string("caught ") + e.what());
    }
}

}  // namespace

using Tasks = LoopFixture;

TEST_F(Tasks, StartEagerlyAndResumeTheAwaiterFromTheLoop) {
    Completer<int> c;
    std::vector<std::string> log;
    auto outer = recordInto(log, valueAfter(c));
    EXPECT_FALSE(outer.done()) << "suspended until the value comes";
    c.complete(21);
    EXPECT_TRUE(log.empty()) << "the awaiter resumes from the loop, not inside complete()";
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"value 42"});
    EXPECT_TRUE(outer.done());
}

TEST_F(Tasks, FailureAfterASuspensionReachesTheAwaiter) {
    Completer<int> c;
    std::vector<std::string> log;
    auto outer = recordInto(log, failsAfterSuspending(c));
    c.complete(1);
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"caught failed after a suspension"});
    EXPECT_TRUE(reported.empty()) << "an awaited failure is not also reported";
}

TEST_F(Tasks, SynchronousFailureAwaitedIsNotReportedTwice) {
    auto fails = []() -> Task<int> {
        throw std::runtime_error("at once");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // fails() directly, and recordInto would never be given a task to await.
        co_return 0;
    };
    std::vector<std::string> log;
    auto outer = recordInto(log, fails());
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"caught at once"});
    EXPECT_TRUE(reported.empty());
}

TEST_F(Tasks, DetachedWorkRunsOnAndItsFailureIsReportedNotThrown) {
    Completer<int> c;
    int finished = 0;
    // Captures live in the lambda object, not in the coroutine frame. The lambda is therefore a
    // named local that still exists when the loop resumes the body and finished is counted up.
    auto body = [&](Completer<int>& cc) -> Task<void> {
        co_await cc.future();
        ++finished;
        throw std::runtime_error("nobody awaits this");
    };
    detach(body(c));
    c.complete(0);
    EXPECT_NO_THROW(loop.runUntilIdle());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(reported, std::vector<std::string>{"nobody awaits this"});
}

TEST_F(Tasks, DroppedCompleterFailsItsAwaiterInsteadOfHanging) {
    std::vector<std::string> log;
    // Declared outside the block so that the awaiting task outlives the completer, which is
    // destroyed at the closing brace without having been completed.
    Task<void> outer;
    {
        Completer<int> c;
        outer = recordInto(log, valueAfter(c));
    }
    loop.runUntilIdle();
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(log[0].rfind("caught The operation was abandoned", 0), 0u) << log[0];
}

// The code awaiting a completer runs from the loop, not inside complete(): the completing side
// (a plug-in's reply, a receiver under its own lock) finishes first, and may drop the completer
// at once without taking the value with it.
TEST_F(Tasks, ACompletedAwaiterResumesFromTheLoopWithTheValueKept) {
    std::vector<std::string> log;
    auto direct = [&](Completer<int>& c) -> Task<void> {
        const int value = co_await c.future();
        log.push_back("resumed with " + std::to_string(value));
    };
    auto completer = std::make_unique<Completer<int>>();
    auto awaiting = direct(*completer);
    completer->complete(7);
    log.emplace_back("complete() returned");
    completer.reset();
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"complete() returned", "resumed with 7"}));

    log.clear();
    // The failure passes through two tasks: valueAfter gets it at its co_await and ends with it,
    // and recordInto catches it from there.
    Completer<int> failing;
    auto failed = recordInto(log, valueAfter(failing));
    failing.fail(std::make_exception_ptr(std::runtime_error("refused")));
    EXPECT_TRUE(log.empty());
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"caught refused"});
}

TEST_F(Tasks, DelayWaitsForTheClock) {
    bool done = false;
    auto waiter = [&]() -> Task<void> {
        co_await delay(Milliseconds(100));
        done = true;
    };
    auto t = waiter();
    loop.advance(Milliseconds(99));
    EXPECT_FALSE(done);
    // 99 and 1 add up to exactly 100, so a delay is over when its time is reached, not only once
    // it has passed.
    loop.advance(Milliseconds(1));
    EXPECT_TRUE(done);
}

TEST_F(Tasks, WorkerResultsResumeOnTheApplicationThread) {
    const auto appThread = std::this_thread::get_id();
    std::thread::id ranOn, resumedOn;
    std::string failure;
    auto body = [&]() -> Task<void> {
        auto work = runOnWorker([&] {
            ranOn = std::this_thread::get_id();
            return 7;
        });
        int v = co_await work;
        resumedOn = std::this_thread::get_id();
        EXPECT_EQ(v, 7);
        // The exception is thrown on the worker's thread but surfaces at the co_await below, where
        // an ordinary catch gets it.
        auto failing = runOnWorker([]() -> int { throw std::runtime_error("disk full"); });
        try {
            co_await failing;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    };
    auto t = body();
    // The work runs on a real thread, so the loop is run until the task is done rather than until
    // it has nothing queued, which could be the case before the worker answers.
    ASSERT_TRUE(loop.runUntil([&] { return t.done(); }));
    EXPECT_NE(ranOn, appThread);
    EXPECT_EQ(resumedOn, appThread);
    EXPECT_EQ(failure, "disk full");
}

TEST_F(Tasks, RegistryTeardownFailsPendingCallsAndDropsLateReplies) {
    auto registry = std::make_unique<PluginRegistry>(loop);
    // Held by pointer so that the test can choose when the registry goes, here after the late
    // reply.
    std::vector<MethodReply> held;
    // The handler stores the reply instead of answering, which keeps the call pending until the
    // test abandons it.
    registry->setMethodHandler("slow",
                               [&](const std::string&, const Json&, MethodReply r) { held.push_back(std::move(r)); });
    std::vector<std::string> log;
    auto caller = [&]() -> Task<void> {
        try {
            auto call = registry->invoke("slow", "wait");
            co_await call;
            log.emplace_back("answered");
        } catch (const BrokenPromise&) {
            log.emplace_back("abandoned");
        }
    };
    auto t = caller();
    registry->abandonPendingCalls();
    loop.runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"abandoned"});
    // The plug-in answering afterwards changes nothing and does not crash.
    held[0].success(1);
    registry.reset();
    loop.runUntilIdle();
    // Still the single "abandoned" entry: neither the late answer nor the registry's end resumed
    // the caller a second time.
    EXPECT_EQ(log.size(), 1u);
}
