// How long one headless frame of the shell takes (1280 x 820, running state with the progress
// bar animating). Not a test: it reports, it does not judge.
#include <benchmark/benchmark.h>

#include "app_harness.h"

static void ShellFrame(benchmark::State& state) {
    veltrin::testkit::AppHarness app(VELTRIN_BUNDLE_DIR, {1280, 820});
    app.start();
    auto step = veltrin::Milliseconds(16);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop form
        app.engine().loop().advance(step);
        app.engine().drawFrame();
    }
}
BENCHMARK(ShellFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
