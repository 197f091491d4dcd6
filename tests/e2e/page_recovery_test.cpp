// When the page is lost in the real executable: a home server that is down at the start, a web
// process that is killed, and a page that keeps its process busy.
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "edition_fixture.h"

namespace e2e {
namespace {

using PageRecoveryTest = EditionTest;

std::vector<pid_t> webProcesses(App& app) {
    std::vector<pid_t> pids;
    std::istringstream in(run("pgrep -g " + std::to_string(app.process().pid()) + " WebKitWebProces"));
    pid_t p;
    while (in >> p) pids.push_back(p);
    return pids;
}

// The home server is down at the start: the error view shows, and once the server is up either
// way back (the error view's Retry, the toolbar's Refresh) loads the page, the error view gone.
// Nothing is pressed while the server is still down: a load the server never sees leaves no trace
// outside the window, so only the page's arrival shows that the button did anything.
TEST_F(PageRecoveryTest, HomeServerDownAtTheStartShowsTheErrorViewAndRetryOrRefreshBringsThePage) {
    const struct {
        const char* way;
        std::function<void(const Geometry&)> press;
    } ways[] = {
        {"retry", [](const Geometry& g) { pressRetry(g); }},
        {"refresh", [](const Geometry& g) { click(g.x + kRefreshX, g.y + kToolbarMiddle); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        app_.reset();
        site_.reset();
        auto window = startApp().findWindow(kStartLimit);
        ASSERT_TRUE(window);
        Geometry g = shownWindow(*window);
        ASSERT_TRUE(waitUntil([&] { return errorViewShown(g, std::string("server_down_") + way.way); }, 20000ms, 250ms))
            << "no error view while the home server is down";

        startSite();
        way.press(g);
        waitForHome();
        EXPECT_TRUE(waitUntil([&] { return !errorViewShown(g, std::string("server_up_") + way.way); }, 5000ms, 200ms))
            << "the error view stayed after the page came";
        // The web view, shown again below the progress bar, takes all of the room below the
        // toolbar once the bar goes: a view shown at one size and then given another kept the
        // first, and the page never grew into the window's last rows.
        const std::string fullHeight = "GET /beacon?viewport=" + std::to_string(g.height - kContentTop) + " ";
        EXPECT_TRUE(site_->waitFor(fullHeight, 1, 5000ms)) << "the page was not given the full height";
    }
}

TEST_F(PageRecoveryTest, AKilledWebProcessIsReplacedOnceThenTheErrorViewOffersRetry) {
    Geometry g = startAtHome();
    ASSERT_FALSE(HasFailure());
    auto& app = *app_;

    auto killWebProcess = [&] {
        std::vector<pid_t> pids;
        ASSERT_TRUE(waitUntil([&] { return !(pids = webProcesses(app)).empty(); }, 10000ms)) << "no web process";
        for (pid_t pid : pids) ::kill(pid, SIGKILL);
    };
    killWebProcess();
    waitForHome(2);
    EXPECT_FALSE(errorViewShown(g, "after_first_kill"));

    killWebProcess();
    EXPECT_TRUE(waitUntil([&] { return errorViewShown(g, "after_second_kill"); }, 10000ms, 250ms))
        << "no error view after the second failure within a minute";
    EXPECT_TRUE(app.process().running());

    pressRetry(g);
    waitForHome(3);
    EXPECT_TRUE(waitUntil([&] { return !errorViewShown(g, "recovered"); }, 5000ms, 200ms));
}

// A page whose script holds its process: after a while the window asks; Wait leaves it (and asks
// again later), Reload starts the page again in a new process, which takes clicks again.
TEST_F(PageRecoveryTest, APageThatStaysBusyIsAskedAboutAndReloadBringsItBack) {
    constexpr const char* kQuestion = "The page is not responding.";
    Geometry g = startAt("/busy.html", "GET /beacon?loaded=busy", {{"VELTRIN_TEST_UNRESPONSIVE_PATIENCE_MS", "2000"}});
    ASSERT_FALSE(HasFailure());
    auto asked = [&] {
        int times = 0;
        for (const auto& n : notices()) times += n == kQuestion;
        return times;
    };
    clickInPage(g, 100);
    ASSERT_TRUE(site_->waitFor("GET /beacon?busy=start", 1, 10000ms)) << "the page did not start its work";
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }, 20000ms, 200ms)) << "nothing asked about the busy page";

    pressBarButton(g, "busy_wait", 0);
    EXPECT_TRUE(waitUntil([&] { return asked() == 2; }, 20000ms, 200ms)) << "not asked again after waiting";
    EXPECT_EQ(site_->count("GET /beacon?loaded=busy"), 1) << "reloaded without being asked";

    pressBarButton(g, "busy_reload", 1);
    ASSERT_TRUE(site_->waitFor("GET /beacon?loaded=busy", 2, 20000ms)) << "Reload did not bring the page back";
    clickInPage(g, 340);
    EXPECT_TRUE(site_->waitFor("GET /beacon?alive=yes", 1, 10000ms)) << "the reloaded page takes no clicks";
    EXPECT_EQ(asked(), 2);
}

}  // namespace
}  // namespace e2e
