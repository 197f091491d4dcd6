/*
 * Checks how the host window drives the engine, with a fake engine in place of the real one. The
 * fake is one shared object: a test sets its inputs, such as the monitor's DPI, a start failure or
 * a message to intercept, then creates the window and reads back the recorded events and counters.
 * The inputs for the engine's start must be set before Create, while a message hook can be set on
 * a living window.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "engine_host_window.h"
#include "fake_engine.h"

namespace {

class EngineHostWindowTest : public testing::Test {
protected:
    // The fake outlives each test, so its events, counters and hooks are cleared before the next
    // one.
    void SetUp() override { fakeEngine().reset(); }
    veltrin::EngineProject project_;
};

TEST_F(EngineHostWindowTest, StartsTheEngineAtTheClientSizeAndRegistersThePluginsBeforeEmbedding) {
    // 144 is one and a half times the standard 96 DPI, so a client area still at most 1280 wide
    // would mean the size was not scaled.
    fakeEngine().monitorDpi = 144;
    EngineHostWindow window(project_);
    ASSERT_TRUE(window.Create(L"Host", {10, 10}, {1280, 720}));
    RECT client = window.ClientArea();
    EXPECT_EQ(fakeEngine().lastWidth, client.right - client.left);
    EXPECT_EQ(fakeEngine().lastHeight, client.bottom - client.top);
    EXPECT_GT(fakeEngine().lastWidth, 1280);  // physical pixels at 150 %

    // The whole list is compared, so order counts: each plugin gets its registrar just before it
    // is registered, and the frame callback is set before the redraw is asked for, so that frame
    // cannot be missed.
    const std::vector<std::string> expected{"registrar:ScreenInfoPlugin",
                                            "plugin:ScreenInfo@ScreenInfoPlugin",
                                            "registrar:UrlLauncherPlugin",
                                            "plugin:UrlLauncher@UrlLauncherPlugin",
                                            "registrar:WebViewPlugin",
                                            "plugin:WebView@WebViewPlugin",
                                            "registrar:WindowManagerPlugin",
                                            "plugin:WindowManager@WindowManagerPlugin",
                                            "callback",
                                            "redraw"};
    EXPECT_EQ(fakeEngine().events, expected);
    for (HWND parent : fakeEngine().viewParentsAtPlugins) EXPECT_NE(parent, window.GetHandle());
    // Embedded before the callback is set: the view is the window's child by then.
    EXPECT_EQ(fakeEngine().viewParentAtCallback, window.GetHandle());
    EXPECT_EQ(GetFocus(), fakeEngine().lastView);
}

TEST_F(EngineHostWindowTest, StaysHiddenUntilTheEnginesFirstFrame) {
    EngineHostWindow window(project_);
    ASSERT_TRUE(window.Create(L"Host", {10, 10}, {640, 480}));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    ASSERT_TRUE(fakeEngine().nextFrame);
    // Plays the engine's first frame by calling the callback that the host left with the fake.
    fakeEngine().nextFrame();
    EXPECT_TRUE(IsWindowVisible(window.GetHandle()));
    EXPECT_FALSE(IsZoomed(window.GetHandle()) || IsIconic(window.GetHandle()));
}

TEST_F(EngineHostWindowTest, AnEngineThatFailsToStartFailsCreateWithNothingRegisteredOrShown) {
    // Create must report the failure, and the empty event list shows that it gave up before the
    // first registrar was asked for.
    fakeEngine().failEngine = true;
    EngineHostWindow window(project_);
    EXPECT_FALSE(window.Create(L"Host", {10, 10}, {640, 480}));
    EXPECT_TRUE(fakeEngine().events.empty());
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    EXPECT_EQ(GetWindow(window.GetHandle(), GW_CHILD), nullptr);
}

TEST_F(EngineHostWindowTest, AMessageTheEngineHandlesNeverReachesTheHost) {
    EngineHostWindow window(project_);
    ASSERT_TRUE(window.Create(L"Host", {10, 10}, {640, 480}));
    fakeEngine().hookMessage = WM_CLOSE;
    // The default handling of WM_CLOSE returns 0, so 42 can only have come from the engine.
    fakeEngine().hookResult = 42;
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0), 42);
    EXPECT_TRUE(IsWindow(window.GetHandle()));  // the default handling would have destroyed it
    EXPECT_EQ(fakeEngine().controllersDestroyed, 0);
}

TEST_F(EngineHostWindowTest, AFontChangeTheEngineLeavesMakesItReloadFonts) {
    EngineHostWindow window(project_);
    ASSERT_TRUE(window.Create(L"Host", {10, 10}, {640, 480}));
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 0);
    EXPECT_EQ(fakeEngine().fontReloads, 1);

    // Now the engine answers the same message itself: its 7 comes back and the reload count stays
    // at 1.
    fakeEngine().hookMessage = WM_FONTCHANGE;
    fakeEngine().hookResult = 7;
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 7);
    EXPECT_EQ(fakeEngine().fontReloads, 1);
}

TEST_F(EngineHostWindowTest, DestroyingTheWindowReleasesTheControllerOnce) {
    EngineHostWindow window(project_);
    ASSERT_TRUE(window.Create(L"Host", {10, 10}, {640, 480}));
    // WM_DESTROY is handled before DestroyWindow returns, so the count can be read at once.
    DestroyWindow(window.GetHandle());
    EXPECT_EQ(fakeEngine().controllersDestroyed, 1);
    window.Destroy();  // OnDestroy again: nothing left to release
    EXPECT_EQ(fakeEngine().controllersDestroyed, 1);
}

TEST_F(EngineHostWindowTest, ASecondCreateReplacesTheController) {
    EngineHostWindow window(project_);
    ASSERT_TRUE(window.Create(L"Host", {10, 10}, {640, 480}));
    ASSERT_TRUE(window.Create(L"Host", {10, 10}, {640, 480}));
    // Two created and one destroyed: the first controller is gone, and the second lives on with
    // the window.
    EXPECT_EQ(fakeEngine().controllersCreated, 2);
    EXPECT_EQ(fakeEngine().controllersDestroyed, 1);
}

}  // namespace
