#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "engine/event_loop.h"

namespace veltrin {

// A loop that nobody runs but its owner: tests and the off-screen renderer pump it. Its clock
// is virtual and moves only when told to, so timers and animations are deterministic.
class HeadlessLoop : public EventLoop {
public:
    HeadlessLoop();
    ~HeadlessLoop() override;

    void post(std::function<void()> work) override;
    TimerId startTimer(Milliseconds delay, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;
    Milliseconds now() const override { return now_; }

    // Runs queued work (and work that work queues) until the queue is empty. Returns the count.
    int runUntilIdle();
    // Moves the clock forward, firing due timers in order and running queued work in between.
    void advance(Milliseconds by);
    // Runs queued work, waiting for posts from other threads, until the predicate holds or the
    // real-time limit passes. Returns the predicate's last value.
    bool runUntil(const std::function<bool()>& predicate, Milliseconds realTimeLimit = Milliseconds(10000));
    std::size_t pendingTimers() const { return timers_.size(); }
    // Drops everything queued (teardown).
    void discardPending();

private:
    bool runOne();
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::multimap<Milliseconds, std::pair<TimerId, std::function<void()>>> timers_;
    TimerId nextTimer_ = 1;
    Milliseconds now_{0};
};

}  // namespace veltrin
