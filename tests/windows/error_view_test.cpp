// The product under Wine, looked at on the screen: the toolbar above the error view that the
// web view seam leads to, and the Retry button, which runs the start again and leads back to
// the same error view.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app_process.h"
#include "product_colours.h"
#include "screen_capture.h"

namespace {

TEST(ErrorView, ShowsUnderTheToolbarAndRetryLeadsBackToIt) {
    AppProcess app(testBundle(L"product"), L"");
    ASSERT_TRUE(app.started());
    HWND hwnd = nullptr;
    Capture shot;
    const RECT body{0, 80, 1280, 800};
    ASSERT_TRUE(waitUntil([&] {
        hwnd = app.shownWindow();
        if (!hwnd) return false;
        shot = capture(hwnd);
        return shot.width >= 1000 && find(shot, kErrorRed, body).count > 50 &&
               find(shot, kButtonTeal, body).count > 500;
    })) << "the error view never appeared";

    // The toolbar runs along the top of the window, above the error view.
    EXPECT_TRUE(closeTo(shot.at(shot.width / 2, 20), kToolbarTeal));
    EXPECT_TRUE(closeTo(shot.at(shot.width - 5, 5), kToolbarTeal));
    Found icon = find(shot, kErrorRed, body);
    Found retry = find(shot, kButtonTeal, body);
    EXPECT_NEAR(icon.centre.x, shot.width / 2, 4);
    EXPECT_NEAR(retry.centre.x, shot.width / 2, 4);
    EXPECT_GT(retry.centre.y, icon.centre.y);

    // Press Retry with the mouse; the start runs again, fails the same way, and the error view
    // is back with the application still running.
    ASSERT_TRUE(clickView(hwnd, retry.centre));
    EXPECT_TRUE(waitUntil([&] {
        shot = capture(hwnd);
        Found again = find(shot, kButtonTeal, body);
        return find(shot, kErrorRed, body).count > 50 && again.count > 500 &&
               std::abs(again.centre.y - retry.centre.y) <= 2;
    }));
    EXPECT_TRUE(app.running());
    EXPECT_EQ(app.close(), 0u);
}

// The top layer (tooltips, notices) stays above native children such as the web view.
TEST(TopLayer, ShowsAboveANativeChildOfTheView) {
    SetEnvironmentVariableW(L"VELTRIN_TEST_NATIVE_CHILD", L"1");
    AppProcess app(testBundle(L"recording"), L"");
    SetEnvironmentVariableW(L"VELTRIN_TEST_NATIVE_CHILD", nullptr);
    ASSERT_TRUE(app.started());
    HWND hwnd = nullptr;
    Capture shot;
    const bool painted = waitUntil([&] {
        hwnd = app.shownWindow();
        if (!hwnd) return false;
        shot = capture(hwnd);
        return shot.width > 400 && closeTo(shot.at(20, shot.height - 20), 0xFF0000) &&
               closeTo(shot.at(shot.width / 2, shot.height / 2), 0x0000FF);
    });
    EXPECT_TRUE(painted) << "corner " << std::hex << shot.at(20, shot.height - 20) << ", centre "
                         << shot.at(shot.width / 2, shot.height / 2);
    EXPECT_EQ(app.close(), 0u);
}

}  // namespace
