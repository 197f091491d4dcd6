#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
struct StreamCore : std::enable_shared_from_this<StreamCore<T>> {
    bool broadcast = false;
    bool listenedOnce = false;
    bool closed = false;
    std::vector<std::shared_ptr<Listener<T>>> listeners;
    // Events kept until the first listener (at most `holdLimit` of them), then handed to it from
    // the loop; while that is under way, later events wait behind them.
    std::size_t holdLimit = 0;
    struct Held {
        std::optional<T> value;  // or, without one, the error
        std::exception_ptr error;
    };
    std::deque<Held> held;
    bool replaying = false;

    void prune() {
        std::erase_if(listeners, [](const auto& l) { return l->cancelled; });
    }

    bool holding() const { return holdLimit > 0 && (!listenedOnce || replaying); }

    void deliver(T value) {
        auto snapshot = listeners;  // a handler may cancel or add listeners
        std::erase_if(snapshot, [](const auto& l) { return l->cancelled || !l->onData; });
        // Each listener but the last gets a copy, the last one the value itself. A listener
        // cancelled by an earlier handler gets nothing.
        for (std::size_t i = 0; i + 1 < snapshot.size(); ++i)
            if (!snapshot[i]->cancelled) snapshot[i]->onData(value);
        if (!snapshot.empty() && !snapshot.back()->cancelled) snapshot.back()->onData(std::move(value));
    }
    void deliverError(const std::exception_ptr& error) {
        auto snapshot = listeners;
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
    void hold(Held event) {
        // Before anyone listens only so many are kept; behind a replay under way, all.
        if (replaying || held.size() < holdLimit) held.push_back(std::move(event));
    }
    // The first listener is there: what was held reaches it from the loop, never inside listen.
    void replay() {
        if (held.empty()) return;
        replaying = true;
        EventLoop::current().post([core = this->shared_from_this()] {
            while (!core->held.empty() && !core->closed) {
                Held event = std::move(core->held.front());
                core->held.pop_front();
                if (event.value)
                    core->deliver(std::move(*event.value));
                else
                    core->deliverError(event.error);
            }
            core->replaying = false;
        });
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
        const bool first = !core_->listenedOnce;
        core_->listenedOnce = true;
        auto listener = std::make_shared<detail::Listener<T>>();
        listener->onData = std::move(onData);
        listener->onError = std::move(onError);
        core_->listeners.push_back(listener);
        if (first) core_->replay();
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
    // `holdUntilListened`: events (and errors) that come before anyone has listened are kept, at
    // most this many (later ones are dropped), and handed to the first listener in order, from
    // the loop, ahead of every event after them. For a source that starts before its consumer
    // exists; with 0, an event nobody listens to is gone.
    explicit StreamController(bool broadcast = false, std::size_t holdUntilListened = 0)
        : core_(std::make_shared<detail::StreamCore<T>>()) {
        core_->broadcast = broadcast;
        core_->holdLimit = holdUntilListened;
    }

    Stream<T> stream() const { return Stream<T>(core_); }
    bool hasListener() const { return !core_->listeners.empty(); }

    void add(T value) {
        if (core_->closed) return;
        if (core_->holding()) return core_->hold({std::move(value), nullptr});
        core_->deliver(std::move(value));
    }
    void addError(std::exception_ptr error) {
        if (core_->closed) return;
        if (core_->holding()) return core_->hold({std::nullopt, std::move(error)});
        core_->deliverError(error);
    }
    void close() {
        core_->closed = true;
        core_->listeners.clear();
        core_->held.clear();
    }

private:
    std::shared_ptr<detail::StreamCore<T>> core_;
};

}  // namespace veltrin
