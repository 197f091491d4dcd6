// What pages ask the user for: the application's own pages are asked about once per kind, in the
// window, and the answer holds from then on (also after a restart, and in what pages read of
// their permissions); notifications they are allowed reach the desktop; pages of any other
// origin are refused without a question.
#include <fstream>
#include <sstream>

#include "edition_fixture.h"
#include "session_bus.h"

namespace e2e {
namespace {

// The blocks of tests/e2e/site/permissions.html, from the content's top.
constexpr int kNotifyY = 50, kLocateY = 160, kCameraY = 270, kNextY = 380, kFrameNotifyY = 490;

class PermissionTest : public EditionTest {
protected:
    int questions() const {
        int count = 0;
        for (const auto& notice : notices()) count += notice.rfind("Allow ", 0) == 0;
        return count;
    }
    std::string settingsText() const {
        std::ifstream in(work_ / "home/.config/veltrin-delivery/settings.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(PermissionTest, TheApplicationsPagesAreAskedOnceAndTheAnswerHolds) {
    SessionBus bus(work_);
    const std::map<std::string, std::string> env{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
    // Nothing asked yet: the page reads "default" and "prompt", the same answer both ways.
    Geometry g = startAt("/permissions.html", "GET /beacon?loaded=default%2Cprompt%2Cprompt", env);
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    const std::string origin = siteAddress();
    const std::string notificationsQuestion = "Allow " + origin + " to show notifications?";

    // Esc puts the question off: refused this time, asked again the next.
    clickInPage(g, kNotifyY);
    ASSERT_TRUE(waitForNotice(notificationsQuestion)) << "no question";
    run("xdotool key Escape");
    ASSERT_TRUE(site.waitFor("GET /beacon?notify=denied", 1, 10000ms));
    clickInPage(g, kNotifyY);
    ASSERT_TRUE(waitUntil([&] { return questions() == 2; }, 10000ms)) << "not asked again after Esc";
    ASSERT_NO_FATAL_FAILURE(pressBarButton(g, "allow_notifications", 0));
    ASSERT_TRUE(site.waitFor("GET /beacon?notify=granted", 1, 10000ms));
    EXPECT_TRUE(site.waitFor("GET /beacon?after=granted%2Cgranted%2Cprompt", 1, 10000ms));
    // The page's notification reaches the desktop's notification service.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& shown : bus.notifications())
                if (shown.find("|Delivery 4711|Loaded onto truck 3") != std::string::npos) return true;
            return false;
        },
        10000ms))
        << "no desktop notification";

    clickInPage(g, kLocateY);
    ASSERT_TRUE(waitForNotice("Allow " + origin + " to know your location?")) << "no question";
    ASSERT_NO_FATAL_FAILURE(pressBarButton(g, "block_location", 1));
    ASSERT_TRUE(site.waitFor("GET /beacon?locate=error1", 1, 10000ms));  // PERMISSION_DENIED

    // A kind the machine cannot do fails at once with the engine's error, unasked.
    clickInPage(g, kCameraY);
    ASSERT_TRUE(site.waitFor("GET /beacon?camera=", 1, 10000ms));
    EXPECT_EQ(site.count("GET /beacon?camera=stream"), 0);
    EXPECT_EQ(questions(), 3);

    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string text = settingsText();
            return text.find("\"notifications\": \"allow\"") != std::string::npos &&
                   text.find("\"geolocation\": \"block\"") != std::string::npos;
        },
        10000ms))
        << "the answers were not kept: " << settingsText();

    // After a restart the page knows at once, and nothing is asked again.
    app_.reset();
    g = openApp(env, "/permissions.html");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(site.waitFor("GET /beacon?loaded=granted%2Cgranted%2Cprompt", 1, 20000ms));
    clickInPage(g, kNotifyY);
    ASSERT_TRUE(site.waitFor("GET /beacon?notify=granted", 2, 10000ms));
    clickInPage(g, kLocateY);
    ASSERT_TRUE(site.waitFor("GET /beacon?locate=error1", 2, 10000ms));
    EXPECT_EQ(questions(), 3);
}

TEST_F(PermissionTest, PagesOfOtherOriginsAreRefusedUnasked) {
    // The same page from another origin: in a frame of the application's page, then as the page.
    const std::string foreign = siteAddress("localhost") + "/permissions.html";
    Geometry g = startAt("/permissions.html?frame=" + foreign + "%3Ftag%3Dframe-&next=" + foreign + "%3Ftag%3Dforeign-",
                         "GET /beacon?frame-loaded=");
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;

    clickInPage(g, kFrameNotifyY);
    ASSERT_TRUE(site.waitFor("GET /beacon?frame-notify=denied", 1, 10000ms));
    clickInPage(g, kNextY);
    // Nothing was ever asked for the foreign origin, and it may never ask: it reads "denied".
    ASSERT_TRUE(site.waitFor("GET /beacon?foreign-loaded=", 1, 20000ms));
    clickInPage(g, kNotifyY);
    ASSERT_TRUE(site.waitFor("GET /beacon?foreign-notify=denied", 1, 10000ms));
    clickInPage(g, kLocateY);
    ASSERT_TRUE(site.waitFor("GET /beacon?foreign-locate=error1", 1, 10000ms));
    EXPECT_EQ(questions(), 0);
}

}  // namespace
}  // namespace e2e
