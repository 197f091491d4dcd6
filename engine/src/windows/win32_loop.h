#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "engine/event_loop.h"
#include "engine/windows/handles.h"

namespace veltrin {

// The application loop on top of the thread's Win32 message loop: work posted from any thread
// and timers arrive as messages of a message-only window, so they run inside the host's own
// GetMessageW loop, between the window messages.
class Win32Loop : public EventLoop {
public:
    Win32Loop();
    ~Win32Loop() override;
    Win32Loop(const Win32Loop&) = delete;
    Win32Loop& operator=(const Win32Loop&) = delete;

    void post(std::function<void()> work) override;
    TimerId startTimer(Milliseconds delay, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;
    Milliseconds now() const override;

    bool valid() const { return static_cast<bool>(window_); }

private:
    static LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void runPosted();
    void fireTimer(TimerId id);

    win32::UniqueWindow window_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool wakePending_ = false;
    std::map<TimerId, std::function<void()>> timers_;
    TimerId nextTimer_ = 1;
};

}  // namespace veltrin
