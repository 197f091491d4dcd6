// A 50 MiB blob download in the real Linux edition: from the click to the file in place (the
// notice shows in the same turn), and the application's peak memory. Not a test: it reports.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "session.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

// Peak resident memory of a process, from /proc (KiB).
long peakKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main() {
    constexpr std::uintmax_t kSize = std::uintmax_t{50} * 1024 * 1024;
    const auto work = std::filesystem::temp_directory_path() / ("veltrin-download-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    {
        VirtualDisplay display(1920, 1080);
        Site site(work);
        App app(work);
        auto window = app.findWindow(20000ms);
        if (!window) return std::fprintf(stderr, "no window\n"), 1;
        Geometry g;
        waitUntil([&] { return (g = app.geometry(*window)).viewable; }, 20000ms);
        if (!site.waitFor("GET /beacon?loaded=big", 1, 60000ms)) return std::fprintf(stderr, "page did not load\n"), 1;
        std::this_thread::sleep_for(1s);
        const long before = peakKiB(app.process().pid());
        const auto target = work / "home" / "Downloads" / "big.bin";
        const auto start = Clock::now();
        click(g.x + 640, g.y + 54 + 100);
        bool done = waitUntil(
            [&] {
                std::error_code ec;
                return std::filesystem::file_size(target, ec) == kSize;
            },
            120000ms, 5ms);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const long after = peakKiB(app.process().pid());
        if (!done) return std::fprintf(stderr, "the file did not arrive\n"), 1;
        std::printf("50 MiB blob, click to file in place: %.3f s\n", seconds);
        std::printf("application peak memory: %.1f MiB before the click, %.1f MiB after (%.2fx the file)\n",
                    before / 1024.0, after / 1024.0, after / 1024.0 / 50.0);
        std::printf("growth of the peak during the download: %.1f MiB (%.2fx the file)\n", (after - before) / 1024.0,
                    (after - before) / 1024.0 / 50.0);
    }
    std::filesystem::remove_all(work);
    return 0;
}
