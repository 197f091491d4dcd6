// When the page is lost in the real executable: a home server that is down at the start, and a
// web process that is killed.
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

}  // namespace
}  // namespace e2e
