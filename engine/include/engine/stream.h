#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/event_loop.h"

namespace veltrin {

class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

template <typename T>
class StreamController;

namespace detail {
template <typename T>
struct Listener {
    std::function<void(T)> onData;
    std::function<void(std::exception_ptr)> onError;
    bool cancelled = false;
};
template <typename T>
struct StreamCore {
    bool broadcast = false;
    bool listenedOnce = false;
    bool closed = false;
    std::vector<std::shared_ptr<Listener<T>>> listeners;

    void prune() {
        std::erase_if(listeners, [](const auto& l) { return l->cancelled; });
    }
};
}  // namespace detail

// The one handle to one listener. Cancelling stops delivery at once, and so does dropping the
// handle: a listener lives exactly as long as whoever keeps its subscription (a screen's member),
// never past it. Moving hands the listener on; assigning another cancels the one held before.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// The consumer side. Events are delivered on the application thread, in order, synchronously
// from the controller's add (producers on other threads post to the loop first). A listener
// receives each event by value: the last (often the only) listener gets the event itself, moved,
// so a large event (a download of tens of megabytes) is never copied on its way.
template <typename T>
class Stream {
public:
    Stream() = default;

    bool isBroadcast() const { return core_ && core_->broadcast; }

    // A single-subscription stream admits one listen over its whole life; a second one fails.
    Subscription listen(std::function<void(T)> onData, std::function<void(std::exception_ptr)> onError = nullptr) {
        if (!core_) throw StateError("Listening to an empty stream");
        if (!core_->broadcast && core_->listenedOnce) throw StateError("Stream has already been listened to.");
        core_->listenedOnce = true;
        auto listener = std::make_shared<detail::Listener<T>>();
        listener->onData = std::move(onData);
        listener->onError = std::move(onError);
        core_->listeners.push_back(listener);
        std::weak_ptr<detail::StreamCore<T>> weakCore = core_;
        return Subscription([weakCore, listener] {
            listener->cancelled = true;
            if (auto core = weakCore.lock()) core->prune();
        });
    }

private:
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<detail::StreamCore<T>> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::StreamCore<T>> core_;
};

// The producer side.
template <typename T>
class StreamController {
public:
    explicit StreamController(bool broadcast = false) : core_(std::make_shared<detail::StreamCore<T>>()) {
        core_->broadcast = broadcast;
    }

    Stream<T> stream() const { return Stream<T>(core_); }
    bool hasListener() const { return !core_->listeners.empty(); }

    void add(T value) {
        if (core_->closed) return;
        auto snapshot = core_->listeners;  // a handler may cancel or add listeners
        std::erase_if(snapshot, [](const auto& l) { return l->cancelled || !l->onData; });
        // Each listener but the last gets a copy, the last one the value itself. A listener
        // cancelled by an earlier handler gets nothing.
        for (std::size_t i = 0; i + 1 < snapshot.size(); ++i)
            if (!snapshot[i]->cancelled) snapshot[i]->onData(value);
        if (!snapshot.empty() && !snapshot.back()->cancelled) snapshot.back()->onData(std::move(value));
    }
    void addError(std::exception_ptr error) {
        if (core_->closed) return;
        auto snapshot = core_->listeners;
        bool handled = false;
        for (auto& l : snapshot) {
            if (l->cancelled) continue;
            if (l->onError) {
                l->onError(error);
                handled = true;
            }
        }
        if (!handled) reportUnhandledError(error);
    }
    void close() {
        core_->closed = true;
        core_->listeners.clear();
    }

private:
    std::shared_ptr<detail::StreamCore<T>> core_;
};

}  // namespace veltrin
