#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "screenshot.h"
#include "session.h"

namespace e2e {

// Colours the tests look for on screen (0xRRGGBB).
inline constexpr std::uint32_t kToolbarTeal = 0x002F32;
inline constexpr std::uint32_t kProgressIndicator = 0x00A89D;
inline constexpr std::uint32_t kProgressTrack = 0xE6EEF9;
inline constexpr std::uint32_t kErrorRed = 0xF44336;
inline constexpr std::uint32_t kFilledButton = 0x006A63;  // the scheme's primary colour
// Where things are in the window (logical pixels at scale 1): the toolbar's buttons, the
// top of the content area once no progress bar is shown.
inline constexpr int kToolbarMiddle = 27;
inline constexpr int kBackX = 1166, kRefreshX = 1206;
inline constexpr int kContentTop = 54;
// How long a start may take on a busy machine before the test gives up on it.
inline constexpr Millis kStartLimit = 40000ms;

// The error view's icon in the content area.
inline bool errorViewShown(const Geometry& g, const std::string& name) {
    auto shot = Screenshot::take(name);
    return shot.count(g.x, g.y + kContentTop, g.width, g.height - kContentTop, kErrorRed) > 100;
}

// Clicks the middle of the page's block `y` pixels below the content's top.
inline void clickInPage(const Geometry& g, int y) { click(g.x + 640, g.y + kContentTop + y); }

// Presses the error view's Retry button: the first pixel of its fill below the content's middle.
inline void pressRetry(const Geometry& g) {
    auto shot = Screenshot::take("retry");
    int top = -1;
    for (int y = g.y + 400; y < g.y + g.height && top < 0; ++y)
        if (shot.rgb(g.x + 640, y) == kFilledButton) top = y;
    ASSERT_GT(top, 0) << "no Retry button: " << shot.path();
    click(g.x + 640, top + 10);
}

// Presses button `index` (0 is the first) of the bar right under the toolbar (a question the
// window asks), once the bar shows: the buttons are the runs of a button's fill along a line
// just above their labels, from the left. The pointer leaves the bar first: a button under it
// shows its hover colour.
inline void pressBarButton(const Geometry& g, const std::string& name, int index) {
    movePointer(g.x + g.width / 2, g.y + kToolbarMiddle);
    int x = -1;
    const int y = g.y + kContentTop + 28, aboveLabels = y - 12;
    std::string path;
    waitUntil(
        [&] {
            auto shot = Screenshot::take(name);
            path = shot.path();
            int seen = 0;
            bool inside = false;
            for (int at = g.x; at < g.x + g.width && x < 0; ++at) {
                const bool fill = shot.rgb(at, aboveLabels) == kFilledButton;
                if (fill && !inside && seen++ == index) x = at;
                inside = fill;
            }
            return x > 0;
        },
        5000ms, 200ms);
    ASSERT_GT(x, 0) << "no button " << index << " on the bar: " << path;
    click(x + 20, y);
}
inline void pressFirstBarButton(const Geometry& g, const std::string& name) { pressBarButton(g, name, 0); }

// One virtual display for the whole program; a fresh site, home and application per test.
class EditionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!display_) display_ = std::make_unique<VirtualDisplay>(1920, 1080);
    }

    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        work_ = std::filesystem::temp_directory_path() /
                ("veltrin-e2e-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
        port_ = freePort();
    }

    void TearDown() override {
        app_.reset();
        site_.reset();
        if (!HasFailure()) std::filesystem::remove_all(work_);
    }

    // The test site's origin: its loopback port is picked for each test, and the application's
    // home address is its root.
    std::string siteAddress(const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_);
    }
    Site& startSite(std::vector<std::string> delays = {}) {
        site_ = std::make_unique<Site>(work_, port_, std::move(delays));
        return *site_;
    }
    App& startApp(const std::map<std::string, std::string>& env = {}, const std::string& homePath = "/") {
        app_ = std::make_unique<App>(work_, siteAddress() + homePath, env);
        return *app_;
    }
    // The window once it is shown; fails the test when it never is.
    Geometry shownWindow(unsigned long window) {
        Geometry g;
        bool shown = waitUntil([&] { return (g = app_->geometry(window)).viewable; }, 20000ms, 10ms);
        EXPECT_TRUE(shown) << "the window was never shown";
        return g;
    }
    // The screen once the shown window has been painted: right after mapping, the X server may
    // still show the window's empty background for a moment.
    Screenshot paintedWindow(const Geometry& g, const std::string& name) {
        Screenshot shot;
        waitUntil(
            [&] {
                shot = Screenshot::take(name);
                return shot.valid() && shot.count(g.x, g.y, g.width, 60, 0x000000) < g.width * 60 / 2;
            },
            3000ms, 20ms);
        return shot;
    }
    // Starts the application (the site must be up) with `homePath` of the site as its home, and
    // returns its window (window_) once shown; check HasFailure() after it.
    Geometry openApp(const std::map<std::string, std::string>& env = {}, const std::string& homePath = "/") {
        auto window = startApp(env, homePath).findWindow(kStartLimit);
        EXPECT_TRUE(window) << "the application's window never appeared";
        if (!window) return {};
        window_ = *window;
        return shownWindow(window_);
    }
    // Starts the site and the application and waits until the home page has loaded in the shown
    // window (window_); the window's place on the screen. Check HasFailure() after it.
    Geometry startAtHome() {
        startSite();
        Geometry g = openApp();
        if (HasFailure()) return {};
        waitForHome();
        return g;
    }
    // Starts the site and the application with `path` of the site as its home, and waits until
    // the site has seen `loaded` (the page's report, or its own request); the window (window_)
    // is shown then. Check HasFailure() after it.
    Geometry startAt(const std::string& path, const std::string& loaded,
                     const std::map<std::string, std::string>& env = {}) {
        startSite();
        Geometry g = openApp(env, path);
        if (HasFailure()) return {};
        EXPECT_TRUE(site_->waitFor(loaded, 1, 20000ms)) << path << " did not load";
        return g;
    }
    // Waits for the home page's load event (the page reports it to the site).
    void waitForHome(int times = 1) {
        ASSERT_TRUE(site_->waitFor("GET /beacon?loaded=home", times, 20000ms)) << "the home page did not load";
    }

    // A click in the page of the test site, once the page has seen the press: the web view has
    // taken the keyboard by then (it does so while handling the press, before passing it on).
    void clickInPageAndWait(const Geometry& g, int y) {
        const int presses = site_->count("GET /beacon?pointer=");
        clickInPage(g, y);
        EXPECT_TRUE(site_->waitFor("GET /beacon?pointer=", presses + 1, 10000ms)) << "the page did not see the click";
    }
    // The notices shown so far, one text a line.
    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        std::ifstream in(work_ / "notices.log");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    bool waitForNotice(const std::string& start) {
        return waitUntil(
            [&] {
                for (const auto& n : notices())
                    if (n.rfind(start, 0) == 0) return true;
                return false;
            },
            10000ms);
    }

    std::filesystem::path work_;
    int port_ = 0;
    std::unique_ptr<Site> site_;
    std::unique_ptr<App> app_;
    unsigned long window_ = 0;
    static inline std::unique_ptr<VirtualDisplay> display_;
};

// Each test begins with the home page loaded in the shown window (at g_ on the screen).
class AtHomeTest : public EditionTest {
protected:
    void SetUp() override {
        EditionTest::SetUp();
        g_ = startAtHome();
        ASSERT_FALSE(HasFailure());
    }

    Geometry g_;
};

}  // namespace e2e
