#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "engine/event_loop.h"

namespace veltrin {

// The engine's loop on top of the GLib main context the GTK main loop runs. Work posted from
// any thread lands in one queue that an idle source drains in order on the main thread.
class GlibLoop : public EventLoop {
public:
    GlibLoop();
    ~GlibLoop() override;
    GlibLoop(const GlibLoop&) = delete;
    GlibLoop& operator=(const GlibLoop&) = delete;

    void post(std::function<void()> work) override;
    TimerId startTimer(Milliseconds delay, std::function<void()> callback) override;
    void cancelTimer(TimerId id) override;
    Milliseconds now() const override;

    // Runs queued work at once (at most limit items, work queued by work included). Used while
    // shutting down, so that operations finishing during teardown still complete.
    int runPending(int limit = 10000);

private:
    // Shared with the idle source, which can outlive the loop object: posts that come in after
    // the engine has gone are dropped there.
    struct Queue {
        std::mutex mutex;
        std::deque<std::function<void()>> work;
        bool scheduled = false;
        bool closed = false;
    };
    struct Timer;
    static gboolean drain(gpointer data);
    static gboolean fire(gpointer data);

    std::shared_ptr<Queue> queue_;
    std::map<TimerId, guint> timers_;
    TimerId nextTimer_ = 1;
};

}  // namespace veltrin
