/*
 * Turns reports of a busy page into a question that appears only after a full wait. One flag holds
 * what the page last reported, another whether the question is up, and a single timer leads from
 * the first to the second.
 */
#include "unresponsive_page.h"

namespace veltrin::app::internal {

UnresponsivePage::UnresponsivePage(Milliseconds patience, std::function<void()> onChange)
    : patience_(patience), onChange_(std::move(onChange)) {}

UnresponsivePage::~UnresponsivePage() { stopClock(); }

void UnresponsivePage::stoppedAnswering() {
    // A repeated report must not restart the clock, or frequent reports would postpone the
    // question forever.
    if (unresponsive_) return;
    unresponsive_ = true;
    startClock();
}

void UnresponsivePage::answers() {
    unresponsive_ = false;
    stopClock();
    if (asking_) {
        // Cleared before the callback, so a listener that reads asking() sees the new state.
        asking_ = false;
        onChange_();
    }
}

void UnresponsivePage::answered() {
    if (!asking_) return;
    asking_ = false;
    if (unresponsive_) startClock();
    onChange_();
}

void UnresponsivePage::startClock() {
    stopClock();
    timer_ = EventLoop::current().startTimer(patience_, [this] {
        // This timer has fired; forgetting its id keeps stopClock from cancelling it later.
        timer_.reset();
        if (!unresponsive_ || asking_) return;
        asking_ = true;
        onChange_();
    });
}

void UnresponsivePage::stopClock() {
    if (timer_) EventLoop::current().cancelTimer(*timer_);
    timer_.reset();
}

}  // namespace veltrin::app::internal
