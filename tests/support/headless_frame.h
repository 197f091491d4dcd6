#pragma once

// A view drawn by the headless backend on a loop of the test's own, for widgets on their own
// (no application, no plug-ins). The fonts are the build tree's (VELTRIN_FONTS_DIR, which the
// test target defines).

#include <gtest/gtest.h>

#include <utility>

#include "engine/headless.h"
#include "engine/headless_loop.h"
#include "engine/widgets/view.h"

namespace veltrin::testkit {

// 800 x 600 at scale 1. B is the backend: HeadlessBackend or a test's own kind of it.
template <typename B = HeadlessBackend>
struct HeadlessFrame : ::testing::Test {
    HeadlessFrame() : backend(VELTRIN_FONTS_DIR), view(backend) { view.setSize({800, 600}, 1); }
    // The widgets' states go while the loop and backend they may still talk to are there.
    ~HeadlessFrame() override { view.clear(); }
    HeadlessFrame(const HeadlessFrame&) = delete;
    HeadlessFrame& operator=(const HeadlessFrame&) = delete;

    void show(WidgetRef root) {
        view.setRoot(std::move(root));
        draw();
    }
    void draw() { backend.render(view, loop.now()); }

    HeadlessLoop loop;
    CurrentLoop current{loop};
    B backend;
    View view;
};

}  // namespace veltrin::testkit
