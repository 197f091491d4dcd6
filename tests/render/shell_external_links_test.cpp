// What the shell does with addresses the web view does not show: a program gets them through the
// URL launcher only when a person clicked in a page of ours and the user agreed, once or for
// good; otherwise a notice says why nothing opened. The page is never touched.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>

#include "app_harness.h"
#include "engine/material/material.h"
#include "engine/worker_pool.h"
#include "temporary_config.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::TemporaryConfig;

namespace {

const std::string kHome = [] {
    std::string home = VELTRIN_HOME_URL;
    const auto path = home.find('/', home.find("//") + 2);
    return path == std::string::npos ? home : home.substr(0, path);
}();
constexpr const char* kAdvert = "https://ads.example.net";

// What stands behind the URL launcher in a row: the fake answering true, the fake answering false,
// or no handler on the channel at all. The last two must lead to different notices.
enum class Launcher { launches, saysNo, missing };
enum class Outcome { handedOver, asked, refused };

struct Case {
    const char* name;
    const char* url;
    const char* target;  // as the native web view reports it
    std::string origin;  // of the document a person acted in
    bool gesture;
    Launcher launcher;
    Outcome outcome;
    // Compared as a beginning only, so a row can leave out a tail such as the error text after
    // "could not be opened: ".
    const char* notice;  // nullptr: none
};

// Rows expected to be refused keep a launcher that would answer true, so an empty launch list can
// only come from the shell's own decision. The SMS: row expects "sms:" in its notice: the scheme
// is put in lower case before it is shown.
const Case kCases[] = {
    {"clicked mail link, answered Open", "mailto:dispatch@example.com?subject=SO-10424", "otherApplication", kHome,
     true, Launcher::launches, Outcome::asked, nullptr},
    {"no mail program", "mailto:dispatch@example.com", "otherApplication", kHome, true, Launcher::saysNo,
     Outcome::asked, "No application is set up to open mailto: links."},
    {"launcher missing", "tel:+441234567890", "otherApplication", kHome, true, Launcher::missing, Outcome::asked,
     "The tel: link could not be opened: "},
    {"no click", "mailto:dispatch@example.com", "otherApplication", "", false, Launcher::launches, Outcome::refused,
     "A page tried to open a mailto: link without a click."},
    {"a frame of another origin", "SMS:+441234567890", "otherApplication", kAdvert, true, Launcher::launches,
     Outcome::refused, "https://ads.example.net is not a Veltrin Delivery page: its sms: link was not opened."},
    {"a scheme not on the list", "ms-msdt:/id PCWDiagnostic", "otherApplication", kHome, true, Launcher::launches,
     Outcome::refused, "This link cannot be opened here."},
    {"a drive letter", "C:\\Windows\\System32\\calc.exe", "otherApplication", kHome, true, Launcher::launches,
     Outcome::refused, "This link cannot be opened here."},
    {"local file", "file:///etc/passwd", "refused", kHome, true, Launcher::launches, Outcome::refused,
     "This link to a local file cannot be opened here."},
    {"no address at all", "not an address", "refused", "", false, Launcher::launches, Outcome::refused,
     "This link cannot be opened here."},
    // The native side's word is final: a target the application does not know opens nothing.
    {"unknown target", "mailto:a@example.com", "somewhereElse", kHome, true, Launcher::launches, Outcome::refused,
     "This link cannot be opened here."},
};

// Looks for the fixed beginning of the question and gives nullptr while none is shown, which the
// tests read as "not asked".
Element* question(AppHarness& app) { return testkit::findTextStartingWith(app.view(), "Open the program for "); }

// Only taps; the caller has to settle before looking at the effect. A false result means no such
// label is on screen, so asserting on it also proves that the question was there.
bool answer(AppHarness& app, const std::string& label) {
    Element* button = testkit::findText(app.view(), label);
    if (!button) return false;
    tap(app, button->globalRect().center());
    return true;
}

// Lets the settings load: the shell decides on links only with them at hand.
Json savedSettings(const TemporaryConfig& config) {
    // A file that is not there or only half written must not throw: with exceptions off, the parse
    // gives a discarded value, is_object() is false for it, and a caller polling through runUntil
    // simply tries again.
    std::ifstream in(config.settingsFile());
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str(), nullptr, false);
}

}  // namespace

TEST(ShellExternalLinks, HandedOverAfterTheUserAgreesOrExplainedInANotice) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new config and app for each row keep one row's answer from deciding the next. The
        // config is declared first, so it is destroyed after the app that uses it.
        TemporaryConfig config;
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.start();
        settle(app);
        auto& launcher = app.fakes().launcher;
        auto& web = app.fakes().webView;
        launcher.answer = c.launcher != Launcher::saysNo;
        // Without a handler the call never reaches the fake, so nothing is recorded in launches,
        // whatever its answer is set to.
        if (c.launcher == Launcher::missing)
            app.engine().engine().registry().setMethodHandler("veltrin/url_launcher", nullptr);
        // Every call but the shortcut keys' (Esc goes to the question while it shows).
        auto otherCalls = [&web] {
            // Held in a local so that begin() and end() below belong to the same container.
            const auto methods = web.methods();
            return web.calls.size() - std::count(methods.begin(), methods.end(), "setShortcutKeys");
        };
        // Taken after the start has settled, so the calls that set up the web view are part of the
        // baseline.
        const auto callsBefore = otherCalls();

        web.sendExternalLink(c.url, c.target, c.origin, c.gesture);
        settle(app);
        if (c.outcome == Outcome::asked) {
            ASSERT_NE(question(app), nullptr) << "the user was not asked";
            EXPECT_TRUE(launcher.launches.empty()) << "handed over before the user answered";
            ASSERT_TRUE(answer(app, "Open"));
            settle(app);
            EXPECT_EQ(question(app), nullptr) << "the question stayed after its answer";
        } else {
            EXPECT_EQ(question(app), nullptr) << "asked about a link that must not open";
        }

        // A launcher that says no has still been called, so "no mail program" expects one recorded
        // launch as well as its notice.
        if (c.outcome != Outcome::refused && c.launcher != Launcher::missing) {
            ASSERT_EQ(launcher.launches.size(), 1u);
            // The address must arrive unchanged, with its query: "?subject=SO-10424" is part of
            // what the mail program gets.
            EXPECT_EQ(launcher.launches[0].at("url"), c.url);
            EXPECT_EQ(launcher.launches[0].at("mode"), "externalApplication");
        } else {
            EXPECT_TRUE(launcher.launches.empty());
        }
        if (c.notice) {
            Element* shown = testkit::findTextStartingWith(app.view(), c.notice);
            EXPECT_NE(shown, nullptr) << "no notice starting with: " << c.notice;
        } else {
            // Every notice in the table contains the word "link", so a search for it catches any
            // of them, not just one wording.
            EXPECT_TRUE(testkit::findAll<Text>(app.view(), [](const Text& t) {
                            return t.text.find("link") != std::string::npos;
                        }).empty());
        }
        // The page stays as it was: nothing is asked of the web view.
        EXPECT_EQ(otherCalls(), callsBefore);
    }
}

TEST(ShellExternalLinks, CancelOpensNothingAndAlwaysIsKeptForThatOriginAndSchemeOnly) {
    // Lives outside the block below, so both runs of the app share it; that is how the second
    // finds what the first saved.
    TemporaryConfig config;
    {
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.start();
        settle(app);
        auto& web = app.fakes().webView;
        auto& launcher = app.fakes().launcher;

        web.sendExternalLink("mailto:a@example.com", "otherApplication", kHome, true);
        settle(app);
        ASSERT_TRUE(answer(app, "Cancel"));
        settle(app);
        EXPECT_EQ(question(app), nullptr);
        EXPECT_TRUE(launcher.launches.empty());

        // Asserting that a button of the question can be tapped again also shows that Cancel was
        // not remembered.
        web.sendExternalLink("mailto:b@example.com", "otherApplication", kHome, true);
        settle(app);
        ASSERT_TRUE(answer(app, "Always allow for " + kHome));
        settle(app);
        ASSERT_EQ(launcher.launches.size(), 1u);
        EXPECT_EQ(launcher.launches[0].at("url"), "mailto:b@example.com");
        // Saving may end later than a settle, so wait until the file parses as an object before
        // the app is torn down.
        ASSERT_TRUE(app.engine().runUntil([&] { return savedSettings(config).is_object(); }));
        settle(app);
    }
    // The permission is stored as a list of schemes under the origin, so it covers neither another
    // scheme nor another origin.
    EXPECT_EQ(savedSettings(config).at("programLinksAllowed"), Json({{kHome, {"mailto"}}}));

    // The next run opens the same scheme from the same origin at once; another scheme is asked.
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    settle(app);
    auto& web = app.fakes().webView;
    // Upper case on purpose: it has to match the "mailto" that was saved in lower case.
    web.sendExternalLink("MAILTO:c@example.com", "otherApplication", kHome, true);
    settle(app);
    EXPECT_EQ(question(app), nullptr);
    // This app has its own fakes, so the count starts from zero and the single launch belongs to
    // this run.
    ASSERT_EQ(app.fakes().launcher.launches.size(), 1u);
    web.sendExternalLink("tel:+441234567890", "otherApplication", kHome, true);
    settle(app);
    EXPECT_NE(question(app), nullptr);
    EXPECT_EQ(app.fakes().launcher.launches.size(), 1u);
    // A click elsewhere than a page of ours is never let through by an earlier "always".
    ASSERT_TRUE(answer(app, "Cancel"));
    web.sendExternalLink("mailto:d@example.com", "otherApplication", kAdvert, true);
    settle(app);
    EXPECT_EQ(question(app), nullptr);
    EXPECT_EQ(app.fakes().launcher.launches.size(), 1u);
}

TEST(ShellExternalLinks, ARetriedWebViewReportsOnceAndTheOldOneNoMore) {
    TemporaryConfig config;
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    web.loadFailure = "The home address could not be loaded";
    app.start();
    // Noted before the retry, which creates a second view and so changes lastViewId.
    const int firstView = web.lastViewId;
    // Must come before the tap, or the second attempt would fail like the first.
    web.loadFailure.reset();
    Element* retry = testkit::findText(app.view(), "Retry");
    ASSERT_NE(retry, nullptr);
    tap(app, retry->globalRect().center());
    ASSERT_EQ(web.viewsCreated, 2);
    settle(app);

    web.sendExternalLink("mailto:old@example.com", "otherApplication", kHome, true, firstView);
    settle(app);
    EXPECT_EQ(question(app), nullptr) << "the old web view's link was taken";
    // Same origin, target and gesture as the link before; only the view differs, so the view is
    // what got the first one ignored.
    web.sendExternalLink("mailto:new@example.com", "otherApplication", kHome, true);
    settle(app);
    ASSERT_TRUE(answer(app, "Open"));
    settle(app);
    ASSERT_EQ(app.fakes().launcher.launches.size(), 1u);
    EXPECT_EQ(app.fakes().launcher.launches[0].at("url"), "mailto:new@example.com");
}

TEST(ShellExternalLinks, NothingIsOpenedOnceTheScreenIsGone) {
    TemporaryConfig config;
    std::vector<std::string> errors;
    setUnhandledErrorSink([&](std::exception_ptr e) { errors.push_back(describeError(e)); });
    {
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.start();
        app.fakes().launcher.answer = false;
        // No settle before clear(): whatever the link has set going must finish in the settle
        // below, when there is no screen left to ask or to show a notice on.
        app.fakes().webView.sendExternalLink("mailto:late@example.com", "otherApplication", kHome, true);
        app.view().clear();
        settle(app);
        EXPECT_TRUE(app.fakes().launcher.launches.empty());
        EXPECT_EQ(app.fakes().webView.methods().back(), "dispose");
    }
    // Reset after the block, so errors from the app's teardown are still collected, and before
    // errors goes out of scope, since the sink holds a reference to it.
    setUnhandledErrorSink(nullptr);
    // front() is reached only when the check fails, that is when the list has an entry.
    EXPECT_TRUE(errors.empty()) << errors.front();
}
