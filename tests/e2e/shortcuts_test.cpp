// The window's keys and mouse buttons in the real executable, with the focus in the page and on
// the toolbar; the zoom, cookies and local storage across a restart; printing.
#include <fstream>
#include <regex>

#include "edition_fixture.h"

namespace e2e {
namespace {

using ShortcutTest = EditionTest;

// Blocks of the test site's home page (tests/e2e/site/index.html), from the content's top.
constexpr int kNextLinkY = 100;
constexpr int kPageGapY = 220;     // plain page between the link and the button
constexpr int kToolbarGapX = 640;  // the toolbar between the name and the buttons

void key(const std::string& keys) { run("xdotool key --delay 60 " + keys); }

// The page's width in CSS pixels from its latest report of the given kind (load or resize).
std::optional<int> lastWidth(const Site& site, const std::string& kind = "") {
    std::optional<int> width;
    static const std::regex pattern("GET /beacon\\?zoom=(\\w+)&width=(\\d+)");
    for (const auto& line : site.requests()) {
        std::smatch m;
        if (std::regex_search(line, m, pattern) && (kind.empty() || m[1] == kind)) width = std::stoi(m[2]);
    }
    return width;
}

// Waits until the page's width says it is shown at this zoom (the window is 1280 wide).
bool zoomedTo(const Site& site, double zoom, const std::string& kind = "") {
    return waitUntil(
        [&] {
            auto width = lastWidth(site, kind);
            return width && std::abs(*width - 1280 / zoom) <= 2;
        },
        10000ms);
}

struct Focus {
    const char* name;
    bool inPage;
};

class ShortcutFocusTest : public EditionTest, public ::testing::WithParamInterface<Focus> {};

TEST_P(ShortcutFocusTest, EveryShortcutActs) {
    Geometry g = startAtHome();
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    const bool inPage = GetParam().inPage;

    // In the page, the page's report of the press; on the toolbar no wait is needed: the X
    // server hands the click and the keys to the window in order, and the window moves its focus
    // while it handles the press.
    auto focus = [&] {
        if (inPage)
            clickInPageAndWait(g, kPageGapY);
        else
            click(g.x + kToolbarGapX, g.y + kToolbarMiddle);
    };
    auto toSecondPage = [&] {
        int before = site.count("GET /beacon?loaded=second");
        clickInPage(g, kNextLinkY);
        ASSERT_TRUE(site.waitFor("GET /beacon?loaded=second", before + 1, 10000ms)) << "the link was not followed";
    };
    int homeLoads = 1;

    for (const char* reload : {"F5", "ctrl+r"}) {
        focus();
        key(reload);
        ASSERT_TRUE(site.waitFor("GET /beacon?loaded=home", ++homeLoads, 10000ms)) << reload << " did not reload";
    }

    toSecondPage();
    focus();
    int shown = site.count("GET /beacon?shown=home");
    key("alt+Left");
    EXPECT_TRUE(site.waitFor("GET /beacon?shown=home", shown + 1, 10000ms)) << "Alt+Left did not go back";

    toSecondPage();
    focus();
    shown = site.count("GET /beacon?shown=home");
    run("xdotool click 8");  // the mouse's back button, where the pointer is
    EXPECT_TRUE(site.waitFor("GET /beacon?shown=home", shown + 1, 10000ms)) << "the back button did not go back";

    toSecondPage();
    focus();
    homeLoads = site.count("GET /beacon?loaded=home");
    key("alt+Home");
    EXPECT_TRUE(site.waitFor("GET /beacon?loaded=home", homeLoads + 1, 10000ms)) << "Alt+Home did not go home";

    focus();
    key("ctrl+equal");
    EXPECT_TRUE(zoomedTo(site, 1.1)) << "Ctrl+= did not zoom in: width " << lastWidth(site).value_or(-1);
    key("ctrl+KP_Add");
    EXPECT_TRUE(zoomedTo(site, 1.25)) << "Ctrl+keypad + did not zoom in: width " << lastWidth(site).value_or(-1);
    key("ctrl+minus");
    EXPECT_TRUE(zoomedTo(site, 1.1)) << "Ctrl+- did not zoom out: width " << lastWidth(site).value_or(-1);
    key("ctrl+0");
    EXPECT_TRUE(zoomedTo(site, 1.0)) << "Ctrl+0 did not reset: width " << lastWidth(site).value_or(-1);
    if (inPage) {
        // Ctrl with the wheel over the page, one notch away from the user.
        run("xdotool keydown ctrl click 4 keyup ctrl");
        EXPECT_TRUE(zoomedTo(site, 1.1)) << "Ctrl+wheel did not zoom in: width " << lastWidth(site).value_or(-1);
        key("ctrl+0");
        EXPECT_TRUE(zoomedTo(site, 1.0));
    }
    // The keys were the window's: the page's own text field got none of them.
    EXPECT_EQ(site.count("GET /typed.html"), 0);
}

INSTANTIATE_TEST_SUITE_P(Focus, ShortcutFocusTest,
                         ::testing::Values(Focus{"InThePage", true}, Focus{"OnTheToolbar", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShortcutTest, ZoomCookiesAndStorageSurviveARestartAndADamagedSettingsFileIsIgnored) {
    Geometry g = startAtHome();
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    EXPECT_TRUE(site.waitFor("GET /beacon?stored=none&cookie=none", 1, 10000ms));
    clickInPageAndWait(g, kPageGapY);
    key("ctrl+equal ctrl+equal");
    ASSERT_TRUE(zoomedTo(site, 1.25)) << "width " << lastWidth(site).value_or(-1);
    const auto settings = work_ / "home/.config/veltrin-delivery/settings.json";
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(settings); }, 5000ms)) << "no settings file";

    auto restart = [&](int homeLoads) {
        auto window = app_->findWindow(5000ms);
        ASSERT_TRUE(window);
        closeWindow(*window);
        ASSERT_TRUE(app_->process().waitFor(15000ms)) << "the application did not end";
        startApp().findWindow(kStartLimit);
        ASSERT_TRUE(site.waitFor("GET /beacon?loaded=home", homeLoads, 30000ms)) << "the home page did not load";
    };
    restart(2);
    EXPECT_TRUE(zoomedTo(site, 1.25, "load")) << "the zoom was not restored: width " << lastWidth(site).value_or(-1);
    EXPECT_TRUE(site.waitFor("GET /beacon?stored=kept&cookie=kept", 1, 10000ms))
        << "local storage or the cookie was lost";

    std::ofstream(settings, std::ios::trunc) << "{\"zoomFactor\": 1.25, oops";
    restart(3);
    EXPECT_TRUE(zoomedTo(site, 1.0, "load")) << "width " << lastWidth(site).value_or(-1);
    std::ifstream out(work_ / "app.out");
    std::stringstream printed;
    printed << out.rdbuf();
    EXPECT_NE(printed.str().find("ignoring the settings file " + settings.string()), std::string::npos)
        << printed.str();
}

// The print dialog GTK opens, once it is on the screen.
std::optional<unsigned long> printDialog(Millis limit) {
    std::optional<unsigned long> found;
    waitUntil(
        [&] {
            std::istringstream ids(run("xdotool search --onlyvisible --name '^Print$' 2>/dev/null"));
            unsigned long id;
            if (ids >> id) found = id;
            return found.has_value();
        },
        limit, 100ms);
    return found;
}

TEST_F(ShortcutTest, CtrlPAndThePagesWindowPrintOpenThePrintDialog) {
    Geometry g = startAtHome();
    ASSERT_FALSE(HasFailure());
    for (const char* how : {"ctrl+p", "F9"}) {  // F9: the test page calls window.print()
        clickInPageAndWait(g, kPageGapY);
        key(how);
        auto dialog = printDialog(10000ms);
        ASSERT_TRUE(dialog) << how << " opened no print dialog";
        closeWindow(*dialog);
        EXPECT_TRUE(waitUntil([&] { return !printDialog(0ms); }, 10000ms)) << "the print dialog did not close";
    }
    EXPECT_TRUE(app_->process().running());
}

}  // namespace
}  // namespace e2e
