#include "linux/glib_loop.h"

#include <algorithm>
#include <utility>

namespace veltrin {

struct GlibLoop::Timer {
    GlibLoop* loop;
    TimerId id;
    std::function<void()> callback;
};

GlibLoop::GlibLoop() : queue_(std::make_shared<Queue>()) {}

GlibLoop::~GlibLoop() {
    closeHandles();
    for (auto& [id, source] : timers_) g_source_remove(source);
    timers_.clear();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
        dropped.swap(queue_->work);
    }
    // Dropped outside the lock: a dropped callback may own a completer whose awaiter fails now.
}

void GlibLoop::post(std::function<void()> work) {
    bool schedule = false;
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->closed) return;
        queue_->work.push_back(std::move(work));
        schedule = !std::exchange(queue_->scheduled, true);
    }
    if (!schedule) return;
    // g_idle_add_full is safe from any thread; it wakes the main context up.
    auto* ref = new std::shared_ptr<Queue>(queue_);
    g_idle_add_full(G_PRIORITY_DEFAULT, &GlibLoop::drain, ref,
                    [](gpointer data) { delete static_cast<std::shared_ptr<Queue>*>(data); });
}

gboolean GlibLoop::drain(gpointer data) {
    auto& queue = **static_cast<std::shared_ptr<Queue>*>(data);
    // Only what is queued now runs in this pass, so work that keeps posting work cannot starve
    // input and drawing.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(queue.mutex);
        batch.swap(queue.work);
    }
    for (auto& work : batch) {
        {
            std::lock_guard lock(queue.mutex);
            if (queue.closed) return G_SOURCE_REMOVE;
        }
        work();
    }
    std::lock_guard lock(queue.mutex);
    if (queue.closed || queue.work.empty()) {
        queue.scheduled = false;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

TimerId GlibLoop::startTimer(Milliseconds delay, std::function<void()> callback) {
    TimerId id = nextTimer_++;
    auto* timer = new Timer{this, id, std::move(callback)};
    auto ms = static_cast<guint>(std::max<Milliseconds::rep>(0, delay.count()));
    guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, &GlibLoop::fire, timer,
                                      [](gpointer data) { delete static_cast<Timer*>(data); });
    timers_[id] = source;
    return id;
}

gboolean GlibLoop::fire(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    // One-shot: forget the source before the callback, which may start or cancel timers.
    timer->loop->timers_.erase(timer->id);
    auto callback = std::move(timer->callback);
    callback();
    return G_SOURCE_REMOVE;
}

void GlibLoop::cancelTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    g_source_remove(it->second);
    timers_.erase(it);
}

int GlibLoop::runPending(int limit) {
    int ran = 0;
    while (ran < limit) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue_->mutex);
            if (queue_->closed || queue_->work.empty()) break;
            work = std::move(queue_->work.front());
            queue_->work.pop_front();
        }
        work();
        ++ran;
    }
    return ran;
}

Milliseconds GlibLoop::now() const { return Milliseconds(g_get_monotonic_time() / 1000); }

}  // namespace veltrin
