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

    // Runs fn on a worker; the awaiting coroutine resumes on the application loop with its
    // result or its exception.
    template <typename F>
    auto run(F fn) -> Task<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        auto completer = std::make_shared<Completer<R>>();
        EventLoop* loop = &EventLoop::current();
        submit([fn = std::move(fn), completer, loop]() mutable {
            std::exception_ptr error;
            if constexpr (std::is_void_v<R>) {
                try {
                    fn();
                } catch (...) {
                    error = std::current_exception();
                }
                loop->post([completer, error] {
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
                loop->post([completer, error, value = std::move(value)]() mutable {
                    if (error)
                        completer->fail(error);
                    else
                        completer->complete(std::move(*value));
                });
            }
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
    void workerMain();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

template <typename F>
auto runOnWorker(F fn) {
    return WorkerPool::shared().run(std::move(fn));
}

}  // namespace veltrin
