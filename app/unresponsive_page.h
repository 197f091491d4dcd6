#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "engine/event_loop.h"

namespace veltrin::app::internal {

// Whether to ask the user about a page whose process does not answer. A page busy for a while
// (a long report, a slow synchronous request) is left to finish, with what was typed in it: only
// one that stays busy for `patience` is asked about (wait or reload), and after either answer,
// again once it has stayed busy as long again. Lives on the application loop.
class UnresponsivePage {
public:
    static constexpr Milliseconds kPatience = std::chrono::seconds(15);
    static constexpr const char* kQuestion = "The page is not responding.";

    // `onChange`: the question shows or goes.
    UnresponsivePage(Milliseconds patience, std::function<void()> onChange);
    ~UnresponsivePage();
    UnresponsivePage(const UnresponsivePage&) = delete;
    UnresponsivePage& operator=(const UnresponsivePage&) = delete;

    void stoppedAnswering();
    // It answers again, or it is gone (its process ended, a new document took its place).
    void answers();
    // The user answered the question (Wait, or Reload, whose new page may be as busy): it goes,
    // and comes back if the page still does not answer after another while.
    void answered();
    bool asking() const { return asking_; }

private:
    void startClock();
    void stopClock();

    Milliseconds patience_;
    std::function<void()> onChange_;
    bool unresponsive_ = false;
    bool asking_ = false;
    std::optional<TimerId> timer_;
};

}  // namespace veltrin::app::internal
