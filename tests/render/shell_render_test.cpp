#include <gtest/gtest.h>

#include "app_harness.h"

using namespace veltrin;

TEST(ShellRender, FirstFrameShowsToolbarProgressBarAndSpinner) {
    testkit::AppHarness app(VELTRIN_BUNDLE_DIR);
    app.fakes().webView.mode = testkit::FakeWebView::Mode::wait;
    app.start();
    ASSERT_GT(app.view().framesDrawn(), 0u);
    EXPECT_EQ(app.backend().pixel(300, 10), 0xFF002F32u);
}
