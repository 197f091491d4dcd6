#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace veltrin {

class EventLoop;

// What another thread keeps to post work to a loop: posts reach the loop while it exists and
// are refused once it has ended, so a worker can never call into a destroyed loop.
class LoopHandle {
public:
    LoopHandle() = default;
    // Queues work on the loop; false (and the work is not run) when the loop has ended.
    bool post(std::function<void()> work) const;

private:
    friend class EventLoop;
    struct Gate {
        std::mutex mutex;
        EventLoop* loop = nullptr;
    };
    explicit LoopHandle(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::shared_ptr<Gate> gate_;
};

using Milliseconds = std::chrono::milliseconds;
using TimerId = std::uint64_t;

// The application thread's loop. Backends implement it on top of their platform loop
// (GLib main loop, Win32 message loop); tests use the headless loop and pump it by hand.
class EventLoop {
public:
    EventLoop();
    virtual ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Queues work for the application thread. The one entry point that other threads may call.
    virtual void post(std::function<void()> work) = 0;

    // Application thread only.
    virtual TimerId startTimer(Milliseconds delay, std::function<void()> callback) = 0;
    virtual void cancelTimer(TimerId id) = 0;
    // Monotonic time of this loop, for timers and animations.
    virtual Milliseconds now() const = 0;

    // For other threads: a handle that posts here while this loop exists.
    LoopHandle handle() const { return LoopHandle(gate_); }

    // The loop of the calling process's application thread, while a CurrentLoop names it.
    static EventLoop& current();
    static bool hasCurrent();

protected:
    // Concrete loops call this first in their destructor: from then on handles refuse posts, and
    // a post already under way has returned, so nothing reaches the loop's parts as they go.
    void closeHandles();

private:
    friend class CurrentLoop;
    std::shared_ptr<LoopHandle::Gate> gate_;
};

// Makes a loop the current one for as long as it lives: the one way the current loop is set.
// The engine holds one for its life; tests without an engine hold their own. The loop that was
// current before comes back when it ends.
class CurrentLoop {
public:
    explicit CurrentLoop(EventLoop& loop);
    ~CurrentLoop();
    CurrentLoop(const CurrentLoop&) = delete;
    CurrentLoop& operator=(const CurrentLoop&) = delete;

private:
    EventLoop* loop_;
    EventLoop* previous_;
};

// Reports a failure that nothing awaited (a detached task, a stream without error handler).
// The default prints to standard error; tests install their own sink.
using UnhandledErrorSink = std::function<void(std::exception_ptr)>;
void setUnhandledErrorSink(UnhandledErrorSink sink);
void reportUnhandledError(std::exception_ptr error) noexcept;
std::string describeError(std::exception_ptr error);

}  // namespace veltrin
