// The current loop and the handles other threads post through.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/headless_loop.h"
#include "engine/task.h"
#include "engine/worker_pool.h"

using namespace veltrin;

namespace {

TEST(CurrentLoop, NamesTheLoopWhileItLivesAndRestoresTheOneBefore) {
    ASSERT_FALSE(EventLoop::hasCurrent());
    EXPECT_THROW(EventLoop::current(), std::logic_error);
    HeadlessLoop outer, inner;
    {
        CurrentLoop outerScope(outer);
        EXPECT_EQ(&EventLoop::current(), &outer);
        {
            CurrentLoop innerScope(inner);
            EXPECT_EQ(&EventLoop::current(), &inner);
        }
        EXPECT_EQ(&EventLoop::current(), &outer);
    }
    EXPECT_FALSE(EventLoop::hasCurrent());
}

TEST(LoopHandle, PostsWhileTheLoopLivesAndRefusesAfterItEnded) {
    std::optional<HeadlessLoop> loop(std::in_place);
    LoopHandle handle = loop->handle();
    int ran = 0;
    EXPECT_TRUE(handle.post([&] { ++ran; }));
    EXPECT_EQ(loop->runUntilIdle(), 1);
    EXPECT_EQ(ran, 1);

    loop.reset();
    // Refused work is not run, and what it holds is released (nothing kept alive by a dead loop).
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    EXPECT_FALSE(handle.post([&ran, held = std::move(held)] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(LoopHandle().post([] {}));
}

// A thread posting without pause while the loop ends: every post either lands before the end
// or is refused, and none touches the loop after it has gone (the sanitizers see it if one does).
TEST(LoopHandle, ALoopCanEndWhileAnotherThreadIsPosting) {
    for (int round = 0; round < 50; ++round) {
        auto loop = std::make_unique<HeadlessLoop>();
        LoopHandle handle = loop->handle();
        std::atomic<bool> started{false};
        std::atomic<int> refused{0}, posted{0};
        std::thread poster([&] {
            started = true;
            while (handle.post([] {})) ++posted;
            ++refused;
        });
        while (!started) std::this_thread::yield();
        // Ends once posts are landing, with work still queued: not after running "until idle",
        // which a poster that never pauses can keep from ever coming.
        while (posted < 100) std::this_thread::yield();
        loop.reset();
        poster.join();
        EXPECT_EQ(refused, 1);
    }
}

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> passed{false};
};

// Parameters, not lambda captures: they live in the coroutine's own frame.
Task<void> awaitWorkBehind(WorkerPool& pool, Gate& gate, bool& resumed) {
    auto work = pool.run([&gate] {
        while (!gate.open) std::this_thread::yield();
        gate.passed = true;
    });
    co_await work;
    resumed = true;
}

// A worker's completion for a loop that ended while it worked is dropped there: the awaiter is
// never resumed on the worker's thread.
TEST(WorkerPool, ACompletionForALoopThatEndedIsNotRunOnTheWorker) {
    Gate gate;
    bool resumed = false;
    WorkerPool pool(1);
    std::optional<Task<void>> body;
    {
        HeadlessLoop loop;
        CurrentLoop current(loop);
        body.emplace(awaitWorkBehind(pool, gate, resumed));
    }
    gate.open = true;
    // One worker: the next job starts once the first has finished, its post included.
    std::atomic<bool> drained{false};
    pool.submit([&] { drained = true; });
    while (!drained) std::this_thread::yield();
    EXPECT_TRUE(gate.passed);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(body->done());
}

// Waiting for the pool to be idle returns only once every job, queued or running, has ended:
// the jobs are held at a gate until the waiter has started waiting.
TEST(WorkerPool, WaitingUntilIdleOutlastsEveryQueuedAndRunningJob) {
    WorkerPool pool(2);
    std::atomic<bool> open{false};
    std::atomic<int> ended{0};
    constexpr int kJobs = 5;  // more than the workers: some wait in the queue
    for (int i = 0; i < kJobs; ++i)
        pool.submit([&] {
            while (!open) std::this_thread::yield();
            ++ended;
        });
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        pool.waitUntilIdle();
        waited = true;
    });
    std::this_thread::yield();
    EXPECT_FALSE(waited) << "returned while jobs were held";
    open = true;
    waiter.join();
    EXPECT_EQ(ended, kJobs);
}

}  // namespace
