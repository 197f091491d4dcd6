// When the page is lost in the real executable: a home server that is down at the start, and a
// web process that is killed.
#include <unistd.h>

#include <csignal>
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

TEST_F(PageRecoveryTest, HomeServerDownAtTheStartShowsTheErrorViewAndRetryBringsThePage) {
    auto window = startApp().findWindow(kStartLimit);
    ASSERT_TRUE(window);
    Geometry g = shownWindow(*window);
    ASSERT_TRUE(waitUntil([&] { return errorViewShown(g, "server_down"); }, 20000ms, 250ms))
        << "no error view while the home server is down";

    // Refresh while still down keeps the error view. The only pause left in these tests: a
    // load the server never sees ends without a trace outside the window (no request, no
    // notice, and the view looks the same before and after), so the failed load is given the
    // time a refused connection takes.
    click(g.x + kRefreshX, g.y + kToolbarMiddle);
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(errorViewShown(g, "still_down"));

    startSite();
    pressRetry(g);
    waitForHome();
    EXPECT_TRUE(waitUntil([&] { return !errorViewShown(g, "server_up"); }, 5000ms, 200ms))
        << "the error view stayed after a successful retry";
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
