#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "engine/event_loop.h"

namespace veltrin {

// An operation that was abandoned before it completed: its producer went away (a plug-in
// unregistered, the engine shut down). Awaiters see this instead of hanging forever.
class BrokenPromise : public std::runtime_error {
public:
    BrokenPromise() : std::runtime_error("The operation was abandoned before it completed") {}
};

template <typename T>
class Task;

namespace detail {

template <typename T>
struct TaskResult {
    std::variant<std::monostate, T, std::exception_ptr> value;
    void setValue(T v) { value.template emplace<1>(std::move(v)); }
    T take() {
        if (value.index() == 2) std::rethrow_exception(std::get<2>(value));
        return std::move(std::get<1>(value));
    }
};
template <>
struct TaskResult<void> {
    std::exception_ptr error;
    bool done = false;
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

template <typename T>
struct PromiseBase {
    std::coroutine_handle<> continuation;
    bool detached = false;  // nobody will await: destroy the frame at the end, report failures
    bool finished = false;
    bool awaited = false;  // its result (or failure) was taken by an awaiter
    TaskResult<T> result;

    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        void await_suspend(std::coroutine_handle<P> self) noexcept {
            auto& promise = self.promise();
            promise.finished = true;
            if (auto continuation = promise.continuation) {
                // The awaiter resumes from the loop, not from here: it frees this frame as soon
                // as it has the result, and this frame's own code must have returned by then.
                if (EventLoop::hasCurrent())
                    EventLoop::current().post([continuation] { continuation.resume(); });
                else
                    continuation.resume();
                return;
            }
            if (promise.detached) {
                promise.reportIfFailed();
                self.destroy();
            }
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept {
        if constexpr (std::is_void_v<T>) {
            result.error = std::current_exception();
        } else {
            result.value.template emplace<2>(std::current_exception());
        }
    }

    std::exception_ptr failure() const {
        if constexpr (std::is_void_v<T>) {
            return result.error;
        } else {
            return result.value.index() == 2 ? std::get<2>(result.value) : nullptr;
        }
    }
    void reportIfFailed() noexcept {
        if (auto error = failure()) reportUnhandledError(error);
    }
};

template <typename T>
struct Promise : PromiseBase<T> {
    Task<T> get_return_object() noexcept;
    template <typename U>
    void return_value(U&& v) {
        this->result.setValue(T(std::forward<U>(v)));
    }
};
template <>
struct Promise<void> : PromiseBase<void> {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept { result.done = true; }
};

}  // namespace detail

// A coroutine that starts at once (eager), is awaited at most once and carries a failure to
// its awaiter as an exception. Dropping an unfinished task detaches it: it runs on, and a
// failure it ends with is reported instead of lost.
template <typename T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { release(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return handle_ && handle_.promise().finished; }

    // The result of a finished task (rethrows its failure). Only for tests and callers that
    // know the task has finished.
    T result() {
        if (!done()) throw std::logic_error("Task::result on an unfinished task");
        handle_.promise().awaited = true;
        return handle_.promise().result.take();
    }

    bool await_ready() const noexcept { return !handle_ || handle_.promise().finished; }
    void await_suspend(std::coroutine_handle<> awaiter) noexcept { handle_.promise().continuation = awaiter; }
    T await_resume() {
        if (!handle_) throw std::logic_error("awaiting an empty Task");
        // The frame is freed when this Task goes; the awaiting expression owns it until then.
        handle_.promise().awaited = true;
        return handle_.promise().result.take();
    }

    // Lets the task run on without an awaiter; a failure is reported, never thrown.
    void detach() && { release(); }

private:
    void release() noexcept {
        if (!handle_) return;
        auto& promise = handle_.promise();
        if (promise.finished) {
            if (!promise.awaited) {
                // Finished but never awaited: nobody saw a failure, so report it.
                promise.reportIfFailed();
            }
            handle_.destroy();
        } else {
            promise.detached = true;
        }
        handle_ = {};
    }

    Handle handle_;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// Starts work that nobody awaits. Equivalent to dropping the task, but says so.
template <typename T>
void detach(Task<T>&& task) {
    std::move(task).detach();
}

// The producer side of an awaitable result that some callback delivers later (a plug-in reply,
// a timer, a worker completion). One awaiter at most. Dropping an unfulfilled completer fails
// the awaiter with BrokenPromise.
template <typename T>
class Completer {
    struct State {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool settled() const { return value.has_value() || error; }
    };

public:
    Completer() : state_(std::make_shared<State>()) {}
    Completer(Completer&&) noexcept = default;
    Completer& operator=(Completer&&) noexcept = default;
    Completer(const Completer&) = delete;
    Completer& operator=(const Completer&) = delete;
    ~Completer() {
        if (state_ && !state_->settled()) fail(std::make_exception_ptr(BrokenPromise()));
    }

    bool isCompleted() const { return !state_ || state_->settled(); }

    template <typename U = T>
    requires(!std::is_void_v<U>) void complete(U value) {
        if (isCompleted()) return;
        state_->value.emplace(std::move(value));
        wake();
    }
    void complete() requires std::is_void_v<T> {
        if (isCompleted()) return;
        state_->value.emplace(true);
        wake();
    }
    void fail(std::exception_ptr error) {
        if (isCompleted()) return;
        state_->error = std::move(error);
        wake();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->settled(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        T await_resume() {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return std::move(*state->value);
        }
    };
    // May be awaited once, by one coroutine.
    Awaiter future() const { return Awaiter{state_}; }

private:
    // The awaiter resumes from the loop, never inside complete() or fail(): whoever completes
    // may hold locks or be half way through its own state, and the awaiter may drop this very
    // completer. The state travels with the resumption, so the result outlives the completer.
    void wake() {
        auto waiter = std::exchange(state_->waiter, {});
        if (!waiter) return;
        if (EventLoop::hasCurrent())
            EventLoop::current().post([state = state_, waiter] { waiter.resume(); });
        else
            waiter.resume();
    }
    std::shared_ptr<State> state_;
};

// Suspends the calling coroutine for the given time on the application loop.
Task<void> delay(Milliseconds duration);

}  // namespace veltrin
