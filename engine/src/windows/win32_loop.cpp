/*
 * Runs queued work and one-shot timers on the thread that created the loop, driven by messages to
 * a hidden window. post() fills a queue under a mutex and sends one wake-up message;
 * windowProcedure passes it to runPosted(), which takes the queue as a batch. Timers bypass both
 * the queue and the mutex, so they belong to the loop's own thread. Nothing runs unless that
 * thread pumps messages.
 */
#include "win32_loop.h"

#include <algorithm>

namespace veltrin {

namespace {
constexpr UINT kRunPosted = WM_APP + 1;
constexpr wchar_t kClassName[] = L"VeltrinEngineLoop";

void registerLoopClass(WNDPROC procedure) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);  // already registered by an earlier loop of this process: fine
}
}  // namespace

Win32Loop::Win32Loop() {
    registerLoopClass(&Win32Loop::windowProcedure);
    window_.reset(
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Loop::~Win32Loop() {
    closeHandles();
    // Cleared before the window goes, so a late message falls to DefWindowProcW instead of a
    // half-destroyed loop.
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    for (auto& [id, callback] : timers_) KillTimer(window_.get(), static_cast<UINT_PTR>(id));
    window_.reset();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
    auto timers = std::move(timers_);
    // Dropped outside the lock: a callback may own a completer whose awaiter now fails.
}

void Win32Loop::post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        // Ten posts before the batch is taken send one message. The flag drops under the same lock
        // that takes the queue, so work posted later sends its own.
        wake = !wakePending_;
        wakePending_ = true;
    }
    if (wake) PostMessageW(window_.get(), kRunPosted, 0, 0);
}

void Win32Loop::runPosted() {
    // Only what is queued now: work that posts more work lets window messages in between.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
        wakePending_ = false;
    }
    for (auto& work : batch) work();
}

TimerId Win32Loop::startTimer(Milliseconds delay, std::function<void()> callback) {
    TimerId id = nextTimer_++;
    timers_.emplace(id, std::move(callback));
    // A delay of 0 becomes USER_TIMER_MINIMUM, 10 ms.
    auto ms = static_cast<UINT>(std::clamp<long long>(delay.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    SetTimer(window_.get(), static_cast<UINT_PTR>(id), ms, nullptr);
    return id;
}

void Win32Loop::cancelTimer(TimerId id) {
    // KillTimer leaves a WM_TIMER that is already queued; fireTimer then finds no entry and does
    // nothing.
    if (timers_.erase(id)) KillTimer(window_.get(), static_cast<UINT_PTR>(id));
}

void Win32Loop::fireTimer(TimerId id) {
    // Win32 timers repeat; the loop's are one-shot.
    KillTimer(window_.get(), static_cast<UINT_PTR>(id));
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // Moved out and erased before the call, so the callback may start or cancel timers, its own id
    // included.
    auto callback = std::move(it->second);
    timers_.erase(it);
    callback();
}

Milliseconds Win32Loop::now() const {
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - start_);
}

LRESULT CALLBACK Win32Loop::windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* loop = reinterpret_cast<Win32Loop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (loop && message == kRunPosted) {
        loop->runPosted();
        return 0;
    }
    if (loop && message == WM_TIMER) {
        loop->fireTimer(static_cast<TimerId>(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace veltrin
