#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/headless.h"
#include "engine/worker_pool.h"
#include "fake_plugins.h"

namespace veltrin::testkit {

inline EngineProject bundleProject() {
    EngineProject p;
    p.assetsPath = std::string("data/") + kAssetsDirectoryName;
    p.icuDataPath = "data/icudtl.dat";
    p.applicationLibraryPath = "data/app.so";
    return p;
}

// The real application library in a headless engine, with fake plug-ins registered before it
// starts (as a host would).
class AppHarness {
public:
    AppHarness(const std::filesystem::path& bundleDirectory, Size size = {1280, 820}, double dpr = 1)
        : engine_(bundleProject(), bundleDirectory, size, dpr), fakes_(engine_.engine().registry()) {}
    // The application goes first: its last requests still reach the fakes.
    ~AppHarness() {
        engine_.engine().shutdown();
        engine_.loop().runUntilIdle();
    }

    // Starts the application and runs until it is quiet, the workers' first jobs included (the
    // settings are read on one, and the home page is asked for once they are in).
    void start() {
        if (const Status started = engine_.start(); !started) throw std::runtime_error(started.failure().message);
        engine_.pump();
        settle();
    }

    // The workers' jobs done, and what they handed to the loop.
    void settle() {
        WorkerPool::shared().waitUntilIdle();
        engine_.pump();
    }

    HeadlessEngine& engine() { return engine_; }
    View& view() { return engine_.view(); }
    FakePlugins& fakes() { return fakes_; }
    HeadlessBackend& backend() { return engine_.backend(); }

private:
    HeadlessEngine engine_;
    FakePlugins fakes_;
};

// A click at `at` (the pointer moves there, presses and lets go), and what it started on the loop.
inline void tap(AppHarness& app, Offset at) {
    app.view().handlePointer({PointerEvent::Kind::move, at});
    app.view().handlePointer({PointerEvent::Kind::down, at});
    app.view().handlePointer({PointerEvent::Kind::up, at});
    app.engine().pump();
}

inline void settle(AppHarness& app) { app.settle(); }

}  // namespace veltrin::testkit
