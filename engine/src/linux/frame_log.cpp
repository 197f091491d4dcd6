/*
 * Writes one text line of timings per painted frame to a log file. The frame clock's before-paint
 * signal notes the start values, engineFrame() adds the engine's share while the frame is open,
 * and after-paint writes the line: start, then wall time, processor time, wait for a processor,
 * drawing, base presentation and top layer. Work reported outside a clock frame gets a line of its
 * own with the same columns.
 */
#include "linux/frame_log.h"

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace veltrin {

namespace {
double ms(std::int64_t from, std::int64_t to) { return static_cast<double>(to - from) / 1000.0; }
}  // namespace

std::unique_ptr<FrameLog> FrameLog::fromEnvironment() {
#ifdef VELTRIN_TEST_HOOKS
    const char* path = std::getenv("VELTRIN_TEST_FRAME_LOG");
    if (!path || !*path) return nullptr;
    std::FILE* file = std::fopen(path, "w");
    if (!file) {
        g_warning("Cannot write the frame log %s", path);
        return nullptr;
    }
    // A reader may look at the file while the application runs: every line goes out whole.
    std::setvbuf(file, nullptr, _IOLBF, 0);
    return std::unique_ptr<FrameLog>(new FrameLog(file));
#else
    return nullptr;
#endif
}

// In microseconds, for the calling thread: a difference has a meaning only if both readings come
// from the same thread.
std::int64_t FrameLog::threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

std::int64_t FrameLog::threadQueued() {
    // "<running ns> <waiting ns> <time slices>"
    std::ifstream in("/proc/thread-self/schedstat");
    long long running = 0, waiting = 0;
    if (!(in >> running >> waiting)) return 0;
    return waiting / 1000;
}

FrameLog::~FrameLog() {
    // The handlers hold a raw pointer to this object and write to the file, so they go before it
    // is closed.
    disconnect();
    if (widget_) g_signal_handlers_disconnect_by_data(widget_, this);
    std::fclose(file_);
}

void FrameLog::follow(GtkWidget* widget) {
    widget_ = widget;
    g_signal_connect(widget, "realize", G_CALLBACK(&FrameLog::onRealize), this);
    // A widget that is realized already will not send the signal for it, so the clock is picked up
    // directly.
    if (gtk_widget_get_realized(widget)) onRealize(widget, this);
}

void FrameLog::disconnect() {
    if (clock_) g_signal_handlers_disconnect_by_data(clock_, this);
    clock_ = nullptr;
}

void FrameLog::onRealize(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<FrameLog*>(data);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    // A widget can get another frame clock when realized again, for instance under a new toplevel;
    // the old one must be let go, or both would write lines.
    if (!clock || clock == self->clock_) return;
    self->disconnect();
    self->clock_ = clock;
    g_signal_connect(clock, "before-paint", G_CALLBACK(&FrameLog::onBeforePaint), self);
    g_signal_connect_after(clock, "after-paint", G_CALLBACK(&FrameLog::onAfterPaint), self);
}

void FrameLog::onBeforePaint(GdkFrameClock*, gpointer data) {
    auto* self = static_cast<FrameLog*>(data);
    self->inFrame_ = true;
    self->frameStart_ = now();
    self->frameCpuStart_ = threadCpu();
    self->frameQueuedStart_ = threadQueued();
    self->draw_ = self->basePresent_ = self->top_ = 0;
}

void FrameLog::onAfterPaint(GdkFrameClock*, gpointer data) {
    auto* self = static_cast<FrameLog*>(data);
    // The log may be attached between the two signals of a frame; without start values there is
    // nothing to measure.
    if (!self->inFrame_) return;
    self->inFrame_ = false;
    const std::int64_t end = now();
    std::fprintf(self->file_, "%lld %.3f %.3f %.3f %.3f %.3f %.3f\n", static_cast<long long>(self->frameStart_),
                 ms(self->frameStart_, end), ms(self->frameCpuStart_, threadCpu()),
                 ms(self->frameQueuedStart_, threadQueued()), self->draw_, self->basePresent_, self->top_);
}

void FrameLog::engineFrame(std::int64_t start, std::int64_t drawn, std::int64_t basePresented, std::int64_t end) {
    // Sums, because several engine frames may fall into one clock frame.
    if (inFrame_) {
        draw_ += ms(start, drawn);
        basePresent_ += ms(drawn, basePresented);
        top_ += ms(basePresented, end);
        return;
    }
    // Off the clock the processor time and the wait for a processor are not taken; the wall time
    // stands in for the one, 0 for the other.
    std::fprintf(file_, "%lld %.3f %.3f 0 %.3f %.3f %.3f\n", static_cast<long long>(start), ms(start, end),
                 ms(start, end), ms(start, drawn), ms(drawn, basePresented), ms(basePresented, end));
}

}  // namespace veltrin
