// How long a frame of the engine's Win32 view takes to reach the screen while a native child
// (the page) shows and the progress bar animates above it: drawing, the top layer's window
// (layered, over the page) and the view's own window. Frames taken in turns with every frame
// copied whole (as before damage tracking) and with only the changed rows copied.
//   overlay_frame_bench.exe [frames per turn] [turns]
// The screen's scale is Wine's (LogPixels); run.sh runs it at 100 % and 200 %. Not a test: it
// reports, it does not judge.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/material/material.h"
#include "engine/widgets/view.h"
#include "gdiplus_session.h"
#include "win32_loop.h"
#include "win32_view.h"

namespace {

using namespace veltrin;

constexpr int kWidth = 1920, kHeight = 1080, kPage = 1;

HWND makeWindow(const wchar_t* className, DWORD style, HWND parent, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"", style, 0, 0, width, height, parent, nullptr, wc.hInstance, nullptr);
}

// Handles what the windows were sent (paints, moves), but not the loop's timers: the progress
// bar's animation would draw frames of its own between the measured ones, without end.
void pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_TIMER) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    const int turns = argc > 2 ? std::atoi(argv[2]) : 5;
    SetProcessDPIAware();
    GdiplusSession gdiplus;
    Win32Loop loop;
    CurrentLoop current(loop);
    Win32View backend(loop, L"");
    if (!gdiplus.ok() || !backend.create(kWidth, kHeight)) {
        std::fprintf(stderr, "the view could not be made\n");
        return 1;
    }
    View view(backend);
    backend.attach(view);
    HWND host = makeWindow(L"VeltrinBenchHost", WS_POPUP | WS_VISIBLE, nullptr, kWidth, kHeight);
    SetWindowLongPtrW(backend.window(), GWL_STYLE, WS_CHILD | WS_VISIBLE);
    SetParent(backend.window(), host);
    MoveWindow(backend.window(), 0, 0, kWidth, kHeight, TRUE);
    HWND page = makeWindow(L"VeltrinBenchPage", WS_POPUP, nullptr, 100, 100);
    backend.addPlatformView(kPage, page);
    // The shell's shape: a toolbar, the progress bar, the page below.
    view.setRoot(column({make<ColoredBox>(Color(0xFF002F32), make<SizedBox>(-1, 54)),
                         material::linearProgressIndicator(4, Color(0xFF00A89D), Color(0xFFE6EEF9)),
                         make<Expanded>(make<PlatformView>(kPage))},
                        MainAxisSize::max, CrossAxisAlignment::stretch));
    backend.drawNow();
    pump();
    if (!IsWindowVisible(page)) {
        std::fprintf(stderr, "the page's window was not placed\n");
        return 1;
    }
    std::vector<double> whole, changed;
    for (int turn = 0; turn < turns; ++turn) {
        for (bool tracking : {false, true}) {
            backend.setDamageTracking(tracking);
            backend.drawNow();  // the first frame of a turn copies everything either way
            pump();
            for (int i = 0; i < frames; ++i) {
                Sleep(4);  // the bar moves between frames, as at 60 frames a second
                const auto start = std::chrono::steady_clock::now();
                backend.drawNow();
                GdiFlush();
                const auto end = std::chrono::steady_clock::now();
                (tracking ? changed : whole).push_back(std::chrono::duration<double, std::milli>(end - start).count());
                pump();
            }
        }
    }
    std::printf("scale %.0f %%, %dx%d physical pixels, %zu frames each, taken in %d turns\n",
                view.devicePixelRatio() * 100, kWidth, kHeight, whole.size(), turns);
    std::printf("  every frame copied whole:  median %.2f ms\n", median(whole));
    std::printf("  only the changed rows:     median %.2f ms\n", median(changed));
    view.clear();
    backend.removePlatformView(kPage);
    DestroyWindow(page);
    SetParent(backend.window(), nullptr);
    DestroyWindow(host);
    return 0;
}
