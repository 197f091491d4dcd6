// The Linux plug-ins registered on a real registry and driven over their channels with good and
// bad arguments: what each answers, compared with what GTK and X report.
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plugin_channel_fixture.h"
#include "plugin_names.h"
#include "screen_info/linux/screen_info_plugin.h"
#include "test_environment.h"
#include "url_launcher/linux/url_launcher_plugin.h"
#include "web_view/linux/web_view_plugin.h"
#include "window_manager/linux/window_manager_plugin.h"

using veltrin::Json;
using veltrin::plugintest::kScreenHeight;
using veltrin::plugintest::kScreenWidth;
using veltrin::plugintest::PluginChannel;
namespace names = veltrin::plugins;

namespace {

// Puts all four plug-ins on one registry, so a test reaches each by its channel name alone. The
// window exists before they register, so calls that need one are not refused for lack of it.
class LinuxPlugins : public PluginChannel {
protected:
    void SetUp() override {
        // Must come first: it starts the virtual display and GTK, without which makeWindow could
        // create no widgets.
        PluginChannel::SetUp();
        registrar_.makeWindow();
        ScreenInfoPluginRegister(&registrar_);
        UrlLauncherPluginRegister(&registrar_);
        WebViewPluginRegister(&registrar_);
        WindowManagerPluginRegister(&registrar_);
    }
};

// A call that must fail, with the bare error code expected. Null arguments stand for a call made
// without any.
struct BadCall {
    const char* channel;
    const char* method;
    Json arguments;
    const char* code;
};

// Every plug-in refuses what it cannot read with a channel error, never an exception of its
// own, and names no method it does not have.
TEST_F(LinuxPlugins, RefusesUnknownMethodsAndArgumentsItCannotRead) {
    // The refused value is mostly the only unreadable one in its row: "wide" sits beside a good
    // height and ratio, so the code can come from nothing else. No view is created in this test,
    // so viewId 99 names none, and a reload without arguments also ends as unknown-view rather
    // than invalid-argument.
    const BadCall cases[] = {
        {names::kScreenInfoChannel, "getSecondaryDisplay", {{"devicePixelRatio", 1.0}}, "not-implemented"},
        {names::kUrlLauncherChannel, "open", {{"url", "mailto:a@example.com"}}, "not-implemented"},
        {names::kWindowManagerChannel, "minimize", nullptr, "not-implemented"},
        {names::kScreenInfoChannel, "getPrimaryDisplay", {{"devicePixelRatio", "two"}}, "invalid-argument"},
        {names::kScreenInfoChannel, "getCursorScreenPoint", {{"devicePixelRatio", Json::array()}}, "invalid-argument"},
        {names::kUrlLauncherChannel, "launch", {{"mode", "externalApplication"}}, "invalid-argument"},
        {names::kUrlLauncherChannel, "launch", {{"url", 5}, {"mode", "externalApplication"}}, "invalid-argument"},
        {names::kUrlLauncherChannel, "launch", "mailto:a@example.com", "invalid-argument"},
        {names::kWindowManagerChannel,
         "setBounds",
         {{"devicePixelRatio", 1.0}, {"width", "wide"}, {"height", 300}},
         "invalid-argument"},
        {names::kWindowManagerChannel,
         "setBounds",
         {{"devicePixelRatio", 1.0}, {"x", 10}, {"y", nullptr}},
         "invalid-argument"},
        {names::kWindowManagerChannel, "setTitle", {{"title", 42}}, "invalid-argument"},
        {names::kWindowManagerChannel, "setFullScreen", {{"isFullScreen", "yes"}}, "invalid-argument"},
        {names::kWindowManagerChannel, "getBounds", {{"devicePixelRatio", "1"}}, "invalid-argument"},
        {names::kWebViewChannel, "loadUrl", {{"viewId", 99}, {"url", "https://example.com/"}}, "unknown-view"},
        {names::kWebViewChannel, "initialize", {{"viewId", "1"}}, "invalid-argument"},
        {names::kWebViewChannel, "reload", nullptr, "unknown-view"},
        {"veltrin/no_such_plugin", "launch", nullptr, "missing-plugin"},
    };
    for (const auto& c : cases) {
        // The rows share the same check lines, so the trace is what tells which call failed.
        SCOPED_TRACE(std::string(c.channel) + " " + c.method + " " + c.arguments.dump());
        // An exception other than a channel error comes back from call() as "exception:..." and
        // fails this comparison too.
        EXPECT_EQ(call(c.channel, c.method, c.arguments), std::string("error:") + c.code) << lastMessage_;
        EXPECT_FALSE(lastMessage_.empty());
        // call() writes lastMessage_ only when there is an error code. Without the reset, a row
        // that gave no message could pass the check above on the text of the row before.
        lastMessage_.clear();
    }
}

TEST_F(LinuxPlugins, ScreenInfoReportsTheDisplayInLogicalPixels) {
    struct Case {
        double ratio;
        double width, height;
    };
    // Lengths are divided by the ratio the caller passes: at 1.25 the 1280 by 800 screen becomes
    // 1024 by 640, at 2.0 it becomes 640 by 400.
    for (const Case c : {Case{1.0, kScreenWidth, kScreenHeight}, Case{2.0, kScreenWidth / 2.0, kScreenHeight / 2.0},
                         Case{1.25, kScreenWidth / 1.25, kScreenHeight / 1.25}}) {
        SCOPED_TRACE(c.ratio);
        Json display = value(names::kScreenInfoChannel, names::screen_info_methods::kGetPrimaryDisplay,
                             {{"devicePixelRatio", c.ratio}});
        EXPECT_DOUBLE_EQ(display["size"]["width"].get<double>(), c.width);
        EXPECT_DOUBLE_EQ(display["size"]["height"].get<double>(), c.height);
        // No panels on this display: the work area is all of it.
        EXPECT_DOUBLE_EQ(display["visibleSize"]["width"].get<double>(), c.width);
        EXPECT_EQ(display["visiblePosition"], Json({{"x", 0.0}, {"y", 0.0}}));
        // The display's own scale, which stays 1.0 whatever ratio the caller sends.
        EXPECT_EQ(display["scaleFactor"], 1.0);
        EXPECT_FALSE(display["name"].get<std::string>().empty());

        Json all = value(names::kScreenInfoChannel, names::screen_info_methods::kGetAllDisplays,
                         {{"devicePixelRatio", c.ratio}});
        // Has to stop the test on a mismatch, because the next line indexes the first element.
        ASSERT_EQ(all["displays"].size(), 1u);
        // Comparing the whole object holds both methods to the same fields and the same
        // conversion.
        EXPECT_EQ(all["displays"][0], display);
    }
    // Without a ratio (or without arguments at all) lengths are the display's own pixels.
    EXPECT_EQ(value(names::kScreenInfoChannel, names::screen_info_methods::kGetPrimaryDisplay)["size"],
              Json({{"width", 1.0 * kScreenWidth}, {"height", 1.0 * kScreenHeight}}));
}

TEST_F(LinuxPlugins, ScreenInfoReportsTheCursorWhereItWasMoved) {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // Moves the real pointer of the virtual display, in screen pixels. The odd x matters: halved
    // for the ratio 2.0 it gives 160.5, which shows that the result is not rounded to whole
    // pixels.
    gdk_device_warp(pointer, gdk_display_get_default_screen(display), 321, 234);
    // Waits until the X server has handled the warp, since requests are otherwise buffered and the
    // position read next could be the old one.
    gdk_display_sync(display);
    EXPECT_EQ(value(names::kScreenInfoChannel, names::screen_info_methods::kGetCursorScreenPoint,
                    {{"devicePixelRatio", 1.0}}),
              Json({{"x", 321.0}, {"y", 234.0}}));
    EXPECT_EQ(value(names::kScreenInfoChannel, names::screen_info_methods::kGetCursorScreenPoint,
                    {{"devicePixelRatio", 2.0}}),
              Json({{"x", 160.5}, {"y", 117.0}}));
}

TEST_F(LinuxPlugins, WindowManagerSetsAndReadsTheWindowBeforeItIsShown) {
    namespace wm = names::window_manager_methods;
    const char* channel = names::kWindowManagerChannel;
    EXPECT_EQ(call(channel, wm::kEnsureInitialized), "value:null");
    EXPECT_EQ(call(channel, wm::kWaitUntilReadyToShow), "value:null");
    // Size and position are set by separate calls, and each must leave the other alone. At ratio
    // 2.0 the size 320 by 200 means 640 by 400 window pixels, and the position 50, 40 means 100,
    // 80.
    EXPECT_EQ(call(channel, wm::kSetBounds, {{"devicePixelRatio", 2.0}, {"width", 320}, {"height", 200}}),
              "value:null");
    EXPECT_EQ(call(channel, wm::kSetBounds, {{"devicePixelRatio", 2.0}, {"x", 50}, {"y", 40}}), "value:null");
    // Not shown yet: the size it will appear with, in logical pixels of the ratio asked for.
    EXPECT_EQ(value(channel, wm::kGetBounds, {{"devicePixelRatio", 2.0}}),
              Json({{"x", 50.0}, {"y", 40.0}, {"width", 320.0}, {"height", 200.0}}));
    // Reading the same window at ratio 1.0 exposes the stored pixels. A plug-in that merely echoed
    // the numbers it was given would pass the check above but not this one.
    EXPECT_EQ(value(channel, wm::kGetBounds, {{"devicePixelRatio", 1.0}}),
              Json({{"x", 100.0}, {"y", 80.0}, {"width", 640.0}, {"height", 400.0}}));
    auto* window = static_cast<GtkWindow*>(registrar_.topLevelWindow());
    int width = 0, height = 0;
    // Asks GTK directly, so that setBounds and getBounds cannot agree with each other while the
    // window itself was left unchanged.
    gtk_window_get_default_size(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400);

    // The dash is outside ASCII, so the title also has to pass through the channel as intact
    // UTF-8.
    EXPECT_EQ(call(channel, wm::kSetTitle, {{"title", "Veltrin Delivery — Orders"}}), "value:null");
    EXPECT_STREQ(gtk_window_get_title(window), "Veltrin Delivery — Orders");
    EXPECT_EQ(call(channel, wm::kSetMinimumSize, {{"devicePixelRatio", 1.0}, {"width", 480}, {"height", 320}}),
              "value:null");
    for (const char* state : {wm::kIsFullScreen, wm::kIsMaximized, wm::kIsMinimized}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(call(channel, state), "value:false");
    }
}

// The host embeds the engine's view right after creating the engine: a call made before then
// waits for the window, and every other call is refused until there is one.
TEST_F(PluginChannel, WindowManagerWaitsForTheWindowAndRefusesCallsWithoutOne) {
    namespace wm = names::window_manager_methods;
    // Registered on the bare fixture, where topLevelWindow() is still null. The arguments below
    // are readable, so only the missing window can cause the refusals.
    WindowManagerPluginRegister(&registrar_);
    EXPECT_EQ(call(names::kWindowManagerChannel, wm::kGetBounds, {{"devicePixelRatio", 1.0}}), "error:no-window");
    EXPECT_EQ(call(names::kWindowManagerChannel, wm::kSetTitle, {{"title", "x"}}), "error:no-window");

    std::string ready;
    // call() would pump until the answer came or its 20 seconds ran out, leaving no chance to
    // create the window in between. This coroutine lets the test go on while the reply is
    // outstanding. It uses its captures through the closure, so the named lambda has to outlive
    // it.
    auto wait = [&]() -> veltrin::Task<void> {
        auto reply = registry_.invoke(names::kWindowManagerChannel, wm::kWaitUntilReadyToShow);
        Json answer = co_await reply;
        ready = "value:" + answer.dump();
    };
    auto waiting = wait();
    // Pumps for 100 ms rather than just looking at `ready`, so an answer that was already queued
    // would show up here as a failure.
    EXPECT_FALSE(pumpUntil([&] { return !ready.empty(); }, std::chrono::milliseconds(100)));
    // Only stores the new widgets in the registrar and notifies nobody, so the waiting call has to
    // discover the window while the loop is pumped.
    registrar_.makeWindow();
    EXPECT_TRUE(pumpUntil([&] { return !ready.empty(); }));
    EXPECT_EQ(ready, "value:null");
}

// The launcher against the process's fake desktop (plugin_channel_fixture.h).
class UrlLauncher : public LinuxPlugins {
protected:
    void SetUp() override {
        LinuxPlugins::SetUp();
        opened_ = veltrin::plugintest::fakeDesktop().opened;
        // The fake desktop is shared by the whole process, so a file written by an earlier test
        // would otherwise count as this one's. Removing a file that does not exist is no error.
        std::filesystem::remove(opened_);
    }
    std::filesystem::path opened_;
};

TEST_F(UrlLauncher, HandsTheAddressToTheProgramRegisteredForItsScheme) {
    // The query part has characters a shell treats specially, so the address must reach the opener
    // as one untouched argument.
    const std::string address = "x-veltrin-test:order/42?copy=1";
    EXPECT_EQ(call(names::kUrlLauncherChannel, names::url_launcher_methods::kLaunch,
                   {{"url", address}, {"mode", "externalApplication"}}),
              "value:true");
    // The opener is a separate process and may still be running when the call is answered. Its
    // shell creates the file before printf fills it, so the test waits for the full text, not for
    // the file to exist.
    EXPECT_TRUE(pumpUntil([&] { return veltrin::testkit::readFile(opened_) == address; }))
        << veltrin::testkit::readFile(opened_);
}

TEST_F(UrlLauncher, AnswersFalseWhenNothingCanOpenTheAddress) {
    // Two ways to have no opener: a well-formed address whose scheme has no program registered,
    // and a text with no scheme at all. Both are answered with false, not with a channel error.
    for (const char* address : {"x-veltrin-unregistered:anything", "not an address"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(call(names::kUrlLauncherChannel, names::url_launcher_methods::kLaunch,
                       {{"url", address}, {"mode", "externalApplication"}}),
                  "value:false");
    }
    // SetUp removed the file, so finding it here would mean that one of these addresses had been
    // given to the test opener.
    EXPECT_FALSE(std::filesystem::exists(opened_));
}

}  // namespace
