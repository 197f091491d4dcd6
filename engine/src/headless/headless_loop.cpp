/*
 * Runs posted work and timers without a platform event loop, on a virtual clock that advance()
 * moves. Other threads may hand in work through post(), since the mutex guards the queue; timers_
 * and now_ are used without it and so belong to the thread that runs the loop. Running drains the
 * queue first, then fires due timers one at a time, with the queue drained again after each.
 */
#include "engine/headless_loop.h"

#include <chrono>

namespace veltrin {

HeadlessLoop::HeadlessLoop() = default;
HeadlessLoop::~HeadlessLoop() {
    closeHandles();
    discardPending();
}

void HeadlessLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    posted_.notify_all();
}

TimerId HeadlessLoop::startTimer(Milliseconds delay, std::function<void()> callback) {
    TimerId id = nextTimer_++;
    timers_.emplace(now_ + std::max(delay, Milliseconds(0)), std::make_pair(id, std::move(callback)));
    return id;
}

void HeadlessLoop::cancelTimer(TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == id) {
            timers_.erase(it);
            return;
        }
    }
}

bool HeadlessLoop::runOne() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    work();
    return true;
}

int HeadlessLoop::runUntilIdle() {
    int count = 0;
    while (runOne()) ++count;
    // Timers that are already due count as queued work.
    while (!timers_.empty() && timers_.begin()->first <= now_) {
        // Taking the timer out before calling it lets the callback start or cancel timers without
        // disturbing an iterator in use.
        auto node = timers_.extract(timers_.begin());
        node.mapped().second();
        ++count;
        while (runOne()) ++count;
    }
    return count;
}

void HeadlessLoop::advance(Milliseconds by) {
    Milliseconds target = now_ + by;
    runUntilIdle();
    while (!timers_.empty() && timers_.begin()->first <= target) {
        // Stepping to the due time makes timers started by a callback count from there: from 0,
        // with timers at 10 and 30, advance(20) fires at 10 and ends at 20.
        now_ = std::max(now_, timers_.begin()->first);
        runUntilIdle();
    }
    now_ = target;
    runUntilIdle();
}

bool HeadlessLoop::runUntil(const std::function<bool()>& predicate, Milliseconds realTimeLimit) {
    auto deadline = std::chrono::steady_clock::now() + realTimeLimit;
    while (true) {
        runUntilIdle();
        if (predicate()) return true;
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) {
            // runOne() takes the same mutex, so it has to be free here.
            lock.unlock();
            runUntilIdle();
            return predicate();
        }
    }
}

void HeadlessLoop::discardPending() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
    auto timers = std::move(timers_);
    timers_.clear();
    // Destroyed here, outside the lock: a dropped callback may own a completer whose awaiter
    // now fails.
}

}  // namespace veltrin
