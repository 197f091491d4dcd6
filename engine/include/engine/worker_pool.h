#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/task.h"

namespace veltrin {

// A few threads for blocking work (file I/O, decoding). Completions come back to the
// application thread through its loop, never by calling into it from a worker.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads = 2);
    ~WorkerPool();  // finishes queued jobs, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);

    // Blocks until no job is queued or running: every job submitted before the call has ended,
    // and with it anything it posted to a loop has been posted. For the code that must not
    // change what running jobs read (the environment, a folder) while they may still read it.
    void waitUntilIdle();

    // Runs fn on a worker; the awaiting coroutine resumes on the application loop with its
    // result or its exception.
    template <typename F>
    auto run(F fn) -> Task<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        auto completer = std::make_shared<Completer<R>>();
        submit([fn = std::move(fn), completer, loop = EventLoop::current().handle()]() mutable {
            std::exception_ptr error;
            bool posted = false;
            if constexpr (std::is_void_v<R>) {
                try {
                    fn();
                } catch (...) {
                    error = std::current_exception();
                }
                posted = loop.post([completer, error] {
                    if (error)
                        completer->fail(error);
                    else
                        completer->complete();
                });
            } else {
                std::optional<R> value;
                try {
                    value.emplace(fn());
                } catch (...) {
                    error = std::current_exception();
                }
                posted = loop.post([completer, error, value = std::move(value)]() mutable {
                    if (error)
                        completer->fail(error);
                    else
                        completer->complete(std::move(*value));
                });
            }
            if (!posted) abandonAfterLoopEnded(std::move(completer));
        });
        auto done = completer->future();
        if constexpr (std::is_void_v<R>) {
            co_await done;
        } else {
            R result = co_await done;
            co_return result;
        }
    }

    // The engine's shared pool.
    static WorkerPool& shared();

private:
    // The awaiter's loop has ended, and with it the only thread it may resume on. Breaking the
    // promise here would resume it on this worker, so the completion is kept, unfulfilled, and
    // the awaiter stays suspended for the rest of the process.
    static void abandonAfterLoopEnded(std::shared_ptr<void> completion);
    void workerMain();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    unsigned running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

template <typename F>
auto runOnWorker(F fn) {
    return WorkerPool::shared().run(std::move(fn));
}

}  // namespace veltrin
