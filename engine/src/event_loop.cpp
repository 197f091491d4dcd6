#include "engine/event_loop.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/task.h"

namespace veltrin {
namespace {
EventLoop* currentLoop = nullptr;
UnhandledErrorSink& sink() {
    static UnhandledErrorSink s;
    return s;
}
}  // namespace

bool LoopHandle::post(std::function<void()> work) const {
    if (!gate_) return false;
    // Held while posting, so the loop cannot end half-way through a post.
    std::lock_guard lock(gate_->mutex);
    if (!gate_->loop) return false;
    gate_->loop->post(std::move(work));
    return true;
}

EventLoop::EventLoop() : gate_(std::make_shared<LoopHandle::Gate>()) { gate_->loop = this; }

EventLoop::~EventLoop() { closeHandles(); }

void EventLoop::closeHandles() {
    std::lock_guard lock(gate_->mutex);
    gate_->loop = nullptr;
}

EventLoop& EventLoop::current() {
    if (!currentLoop) throw std::logic_error("No application loop is running");
    return *currentLoop;
}
bool EventLoop::hasCurrent() { return currentLoop != nullptr; }

CurrentLoop::CurrentLoop(EventLoop& loop) : loop_(&loop), previous_(currentLoop) { currentLoop = loop_; }

CurrentLoop::~CurrentLoop() {
    // Scopes end in the reverse order of their start; one that ends out of turn leaves the
    // loop that is current now alone.
    if (currentLoop == loop_) currentLoop = previous_;
}

void setUnhandledErrorSink(UnhandledErrorSink s) { sink() = std::move(s); }

std::string describeError(std::exception_ptr error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s;
    } catch (...) {
        return "unknown error";
    }
}

void reportUnhandledError(std::exception_ptr error) noexcept {
    try {
        // An operation abandoned because its producer shut down is part of an orderly end,
        // not a failure anyone needs to hear about.
        try {
            std::rethrow_exception(error);
        } catch (const BrokenPromise&) {
            return;
        } catch (...) {}
        if (sink()) {
            sink()(error);
            return;
        }
        std::fprintf(stderr, "Unhandled error in asynchronous work: %s\n", describeError(error).c_str());
    } catch (...) {}
}

Task<void> delay(Milliseconds duration) {
    auto completer = std::make_shared<Completer<void>>();
    EventLoop::current().startTimer(duration, [completer] { completer->complete(); });
    auto due = completer->future();
    co_await due;
}

}  // namespace veltrin
