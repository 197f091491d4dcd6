#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace veltrin {

using Milliseconds = std::chrono::milliseconds;
using TimerId = std::uint64_t;

// The application thread's loop. Backends implement it on top of their platform loop
// (GLib main loop, Win32 message loop); tests use the headless loop and pump it by hand.
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Queues work for the application thread. The one entry point that other threads may call.
    virtual void post(std::function<void()> work) = 0;

    // Application thread only.
    virtual TimerId startTimer(Milliseconds delay, std::function<void()> callback) = 0;
    virtual void cancelTimer(TimerId id) = 0;
    // Monotonic time of this loop, for timers and animations.
    virtual Milliseconds now() const = 0;

    // The loop of the calling process's application thread. Set once by whoever owns the loop.
    static EventLoop& current();
    static bool hasCurrent();
    static void setCurrent(EventLoop* loop);
};

// Reports a failure that nothing awaited (a detached task, a stream without error handler).
// The default prints to standard error; tests install their own sink.
using UnhandledErrorSink = std::function<void(std::exception_ptr)>;
void setUnhandledErrorSink(UnhandledErrorSink sink);
void reportUnhandledError(std::exception_ptr error) noexcept;
std::string describeError(std::exception_ptr error);

}  // namespace veltrin
