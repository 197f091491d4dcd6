// The four Windows plug-ins over their channels, in this process, against a window of the
// test's own: what each answers, compared with what Windows itself reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>

#include "channel_call.h"
#include "engine/channels.h"
#include "engine/headless_loop.h"
#include "engine/plugin_registrar.h"
#include "screen_info/windows/screen_info_plugin.h"
#include "url_launcher/windows/url_launcher_plugin.h"
#include "web_view/windows/web_view_plugin.h"
#include "window_manager/windows/window_manager_plugin.h"

using veltrin::Json;

namespace {

// Stands in for the engine's registrar. It hands the plug-ins the fixture's registry along with a
// window and a ratio that attach can replace at any time. Nothing tells a plug-in of the change;
// it sees the new values when it next asks.
class TestRegistrar : public veltrin::PluginRegistrar {
public:
    TestRegistrar(veltrin::PluginRegistry& registry, HWND window, double ratio)
        : registry_(registry), window_(window), ratio_(ratio) {}
    const std::string& pluginName() const override { return name_; }
    veltrin::PluginRegistry& registry() override { return registry_; }
    // A plug-in call that reaches for platform views ends in this exception instead of working on
    // an empty registry.
    veltrin::PlatformViewRegistry& platformViews() override { throw std::logic_error("no platform views here"); }
    void* topLevelWindow() override { return window_; }
    void* view() override { return nullptr; }
    double devicePixelRatio() override { return ratio_; }
    void onShutdown(std::function<void()>) override {}
    void attach(HWND window, double ratio) {
        window_ = window;
        ratio_ = ratio;
    }

private:
    std::string name_ = "test";
    veltrin::PluginRegistry& registry_;
    HWND window_;
    double ratio_;
};

class Plugins : public testing::Test {
protected:
    Plugins() = default;
    ~Plugins() override {
        // The destructor's body runs before any member is destroyed, so pending work is dropped
        // while the registry and registrar it may refer to still exist.
        loop_.discardPending();
        if (window_) DestroyWindow(window_);
    }

    void SetUp() override {
        // Without WS_VISIBLE the window starts hidden, which the show test relies on. The 800 by
        // 600 is the outer size, frame included.
        window_ = CreateWindowExW(0, L"STATIC", L"Plug-in test", WS_OVERLAPPEDWINDOW, 100, 80, 800, 600, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // The registrar still answers null for the window at this point. WindowPlugins attaches
        // one afterwards, so its tests pass only if the window manager asks the registrar when a
        // call arrives and does not keep the null from registration.
        ScreenInfoPluginRegister(&registrar_);
        UrlLauncherPluginRegister(&registrar_);
        WebViewPluginRegister(&registrar_);
        WindowManagerPluginRegister(&registrar_);
    }

    // "value:<json>" or "error:<code>:<text>".
    std::string call(const std::string& channel, const std::string& method, Json args = nullptr) {
        veltrin::testkit::ChannelCall call(registry_, channel, method, std::move(args));
        // The reply may need the loop to turn, so the loop is run here on the test's own thread
        // until the call is done. The limit of 10000 ms keeps a reply that never comes from
        // hanging the test.
        loop_.runUntil([&] { return call.done(); }, veltrin::Milliseconds(10000));
        return call.outcome();
    }
    Json value(const std::string& channel, const std::string& method, Json args = nullptr) {
        std::string outcome = call(channel, method, std::move(args));
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The error checks below use the same form.
        if (outcome.rfind("value:", 0) != 0) {
            // An ASSERT macro cannot be used in a function that returns a value, so the failure is
            // recorded here and the test goes on with a null.
            ADD_FAILURE() << method << " failed: " << outcome;
            return nullptr;
        }
        // Skips the six characters of the prefix: "value:false" is parsed as false.
        return Json::parse(outcome.substr(6));
    }

    // The order of these members matters: the loop comes first because the three objects after it
    // are built on it, directly or through the registry, and members are destroyed in reverse
    // order.
    veltrin::HeadlessLoop loop_;
    veltrin::CurrentLoop current_{loop_};
    veltrin::PluginRegistry registry_{loop_};
    HWND window_ = nullptr;
    // Tests on Plugins itself keep this null window although window_ exists; the no-window test
    // depends on that.
    TestRegistrar registrar_{registry_, nullptr, 1.0};
};

// The registrar sees the window only once SetUp made it.
class WindowPlugins : public Plugins {
protected:
    void SetUp() override {
        Plugins::SetUp();
        registrar_.attach(window_, 1.5);
    }
};

TEST_F(Plugins, ScreenInfoReportsThePrimaryMonitorsRectangleAndWorkArea) {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in beforehand.
    info.cbSize = sizeof(info);
    // The primary monitor's top left corner is the origin of the virtual screen, so the point (0,
    // 0) lies on it.
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    Json display = value("veltrin/screen_info", "getPrimaryDisplay", {{"devicePixelRatio", 1.0}});
    // This test process runs at 96 DPI: logical and physical pixels agree.
    EXPECT_EQ(display["scaleFactor"], 1.0);
    EXPECT_EQ(display["size"]["width"], info.rcMonitor.right - info.rcMonitor.left);
    EXPECT_EQ(display["size"]["height"], info.rcMonitor.bottom - info.rcMonitor.top);
    EXPECT_EQ(display["visiblePosition"]["x"], info.rcWork.left);
    EXPECT_EQ(display["visiblePosition"]["y"], info.rcWork.top);
    EXPECT_EQ(display["visibleSize"]["width"], info.rcWork.right - info.rcWork.left);
    EXPECT_EQ(display["visibleSize"]["height"], info.rcWork.bottom - info.rcWork.top);
    EXPECT_EQ(display["primary"], true);
    EXPECT_FALSE(display["id"].get<std::string>().empty());

    Json all = value("veltrin/screen_info", "getAllDisplays", {{"devicePixelRatio", 1.0}});
    // Asserted, not just expected, because the next line indexes the list. That line also requires
    // the primary display to come first.
    ASSERT_EQ(all["displays"].size(), static_cast<std::size_t>(GetSystemMetrics(SM_CMONITORS)));
    EXPECT_EQ(all["displays"][0]["id"], display["id"]);
}

TEST_F(Plugins, ScreenInfoReportsTheCursor) {
    ASSERT_TRUE(SetCursorPos(321, 234));
    Json point = value("veltrin/screen_info", "getCursorScreenPoint", {{"devicePixelRatio", 1.0}});
    EXPECT_EQ(point["x"], 321);
    EXPECT_EQ(point["y"], 234);
}

// Here the plug-in has no engine view to put a web view in, so its start fails (the module's
// own tests cover the starts that succeed).
TEST_F(Plugins, WebViewsAreCreatedAndOneThatFailedToStartLoadsNothing) {
    Json created = value("veltrin/web_view", "create");
    ASSERT_TRUE(created["viewId"].is_number_integer());
    const int id = created["viewId"];
    const std::string failure = call("veltrin/web_view", "initialize", {{"viewId", id}});
    EXPECT_EQ(failure.rfind("error:initialize-failed:", 0), 0u) << failure;
    // Something must follow the code: a failure with an empty text would be exactly as long as the
    // prefix.
    EXPECT_GT(failure.size(), std::string("error:initialize-failed:").size()) << failure;
    // Nothing pretends to load a page.
    EXPECT_EQ(
        call("veltrin/web_view", "loadUrl", {{"viewId", id}, {"url", "https://example.invalid/"}}).rfind("error:", 0),
        0u);
    // A view whose start failed still exists and has to be disposed of. Only after that does its
    // id become unknown, and the next view must not get the same id.
    EXPECT_EQ(call("veltrin/web_view", "dispose", {{"viewId", id}}), "value:null");
    EXPECT_EQ(call("veltrin/web_view", "initialize", {{"viewId", id}}).rfind("error:unknown-view:", 0), 0u);
    Json second = value("veltrin/web_view", "create");
    EXPECT_NE(second["viewId"], created["viewId"]);
}

TEST_F(Plugins, UrlLauncherAnswersWhetherItLaunched) {
    // No application is registered for this scheme, so nothing starts and the answer is false.
    EXPECT_EQ(call("veltrin/url_launcher", "launch",
                   {{"url", "veltrin-no-such-scheme:nothing"}, {"mode", "externalApplication"}}),
              "value:false");
    // A missing url is a faulty call and must be an error, not the false that stands for a launch
    // that did not happen.
    EXPECT_EQ(call("veltrin/url_launcher", "launch", {{"mode", "externalApplication"}}).rfind("error:", 0), 0u);
}

TEST_F(WindowPlugins, WindowManagerSetsAndReadsBoundsInLogicalPixels) {
    // The size and the position are set in separate calls, so each must leave alone what it was
    // not given. At 1.5, 640 by 400 becomes 960 by 600 physical pixels, and (20, 30) becomes (30,
    // 45).
    EXPECT_EQ(call("veltrin/window_manager", "setBounds",
                   {{"devicePixelRatio", 1.5}, {"width", 640}, {"height", 400}, {"animate", false}}),
              "value:null");
    EXPECT_EQ(call("veltrin/window_manager", "setBounds",
                   {{"devicePixelRatio", 1.5}, {"x", 20}, {"y", 30}, {"animate", false}}),
              "value:null");
    RECT r{};
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 45);
    EXPECT_EQ(r.right - r.left, 960);
    EXPECT_EQ(r.bottom - r.top, 600);
    Json bounds = value("veltrin/window_manager", "getBounds", {{"devicePixelRatio", 1.5}});
    EXPECT_EQ(bounds, Json({{"x", 20.0}, {"y", 30.0}, {"width", 640.0}, {"height", 400.0}}));
}

// The view's ratio (1.5 here) differs from the monitor's DPI (96 in this prefix), as it does for
// a moment after the window changes monitors: the cursor, the displays and the window must
// still be measured alike, so a point under the window's corner reads as that corner and the
// application's centring lands in the middle of the work area.
TEST_F(WindowPlugins, DisplaysCursorAndWindowShareOneCoordinateSpace) {
    // The window is moved past the plug-in, in physical pixels. Its corner (300, 240) should read
    // as (200, 160) and its width 960 as 640.
    ASSERT_TRUE(SetWindowPos(window_, nullptr, 300, 240, 960, 600, SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(SetCursorPos(300, 240));
    const Json ratio{{"devicePixelRatio", 1.5}};
    Json bounds = value("veltrin/window_manager", "getBounds", ratio);
    Json cursor = value("veltrin/screen_info", "getCursorScreenPoint", ratio);
    EXPECT_EQ(cursor["x"], bounds["x"]);
    EXPECT_EQ(cursor["y"], bounds["y"]);
    EXPECT_EQ(bounds["width"], 640.0);

    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // The window's monitor is compared with the primary display below, so the window has to lie on
    // the primary monitor.
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info);
    Json display = value("veltrin/screen_info", "getPrimaryDisplay", ratio);
    EXPECT_EQ(display["scaleFactor"], 1.5);
    EXPECT_DOUBLE_EQ(display["size"]["width"].get<double>(), (info.rcMonitor.right - info.rcMonitor.left) / 1.5);

    // The centring of the application, step by step over the channels.
    const double x = display["visiblePosition"]["x"].get<double>() + display["visibleSize"]["width"].get<double>() / 2 -
                     bounds["width"].get<double>() / 2;
    const double y = display["visiblePosition"]["y"].get<double>() +
                     (display["visibleSize"]["height"].get<double>() / 2 - bounds["height"].get<double>() / 2);
    EXPECT_EQ(call("veltrin/window_manager", "setBounds", {{"devicePixelRatio", 1.5}, {"x", x}, {"y", y}}),
              "value:null");
    RECT placed{};
    GetWindowRect(window_, &placed);
    EXPECT_EQ(placed.right - placed.left, 960);
    EXPECT_EQ(placed.bottom - placed.top, 600);
    // One pixel of leeway, because a centred position can be fractional while a window sits on
    // whole pixels.
    EXPECT_NEAR((placed.left + placed.right) / 2.0, (info.rcWork.left + info.rcWork.right) / 2.0, 1.0);
    EXPECT_NEAR((placed.top + placed.bottom) / 2.0, (info.rcWork.top + info.rcWork.bottom) / 2.0, 1.0);
}

TEST_F(WindowPlugins, WindowManagerShowsTitlesAndReportsTheState) {
    EXPECT_EQ(call("veltrin/window_manager", "waitUntilReadyToShow"), "value:null");
    // The title travels as UTF-8 and is read back below as UTF-16, so a conversion through the
    // wrong code page would show in the accented letter.
    EXPECT_EQ(call("veltrin/window_manager", "setTitle", {{"title", "Caf\xc3\xa9 Veltrin"}}), "value:null");
    wchar_t title[64] = {};
    GetWindowTextW(window_, title, 64);
    EXPECT_EQ(std::wstring(title), L"Caf\u00e9 Veltrin");

    // Neither waiting until ready nor setting the title may show the window.
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_EQ(call("veltrin/window_manager", "show", {{"activate", true}}), "value:null");
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_EQ(call("veltrin/window_manager", "isMinimized"), "value:false");
    EXPECT_EQ(call("veltrin/window_manager", "isMaximized"), "value:false");
    // Maximized directly through Windows, so the plug-in must report the window's real state and
    // not what it was last told to do.
    ShowWindow(window_, SW_MAXIMIZE);
    EXPECT_EQ(call("veltrin/window_manager", "isMaximized"), "value:true");
    EXPECT_EQ(call("veltrin/window_manager", "unmaximize"), "value:null");
    EXPECT_FALSE(IsZoomed(window_));
    EXPECT_EQ(call("veltrin/window_manager", "isFullScreen"), "value:false");
}

TEST_F(Plugins, WindowManagerWithoutAWindowFailsReadably) {
    EXPECT_EQ(call("veltrin/window_manager", "ensureInitialized"), "value:null");
    EXPECT_EQ(call("veltrin/window_manager", "setTitle", {{"title", "x"}}).rfind("error:no-window:", 0), 0u);
}

}  // namespace
