#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace veltrin {

// Test builds only: with VELTRIN_TEST_FRAME_LOG=<file> in the environment, one line for each
// frame of the window the view is in, so a benchmark can tell how long frames took while the
// application was busy with something else (a download, say). Release builds never log.
//
// A line: the frame's start (CLOCK_MONOTONIC, microseconds), then milliseconds: the whole frame
// (the frame clock's before-paint to after-paint: the tick callbacks, the engine's among them,
// and the toolkit's layout and painting of every widget, the web view's included), the main
// thread's processor time in it (the rest of the whole went waiting for a processor, or for the
// display server), and the engine's own parts: drawing its layers (build, layout, paint into the
// surfaces), presenting the base layer (flush and damage), and the top layer (replay, flush and
// damage). A frame the engine draws off the clock (before the window shows) has a line of its
// own.
class FrameLog {
public:
    // Null unless this is a test build and the environment names a file that could be opened.
    static std::unique_ptr<FrameLog> fromEnvironment();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    static std::int64_t now() { return g_get_monotonic_time(); }
    // The calling thread's processor time (microseconds).
    static std::int64_t threadCpu();
    // How long the calling thread has been ready to run but waiting for a processor
    // (microseconds; the kernel's scheduler statistics, 0 where it keeps none).
    static std::int64_t threadQueued();
    // Follows the frame clock of the window `widget` is in, once it has one.
    void follow(GtkWidget* widget);
    void engineFrame(std::int64_t start, std::int64_t drawn, std::int64_t basePresented, std::int64_t end);

private:
    explicit FrameLog(std::FILE* file) : file_(file) {}
    static void onRealize(GtkWidget* widget, gpointer self);
    static void onBeforePaint(GdkFrameClock*, gpointer self);
    static void onAfterPaint(GdkFrameClock*, gpointer self);
    void disconnect();

    std::FILE* file_;
    GtkWidget* widget_ = nullptr;
    GdkFrameClock* clock_ = nullptr;
    bool inFrame_ = false;
    std::int64_t frameStart_ = 0, frameCpuStart_ = 0, frameQueuedStart_ = 0;
    double draw_ = 0, basePresent_ = 0, top_ = 0;
};

}  // namespace veltrin
