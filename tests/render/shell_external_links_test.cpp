// What the shell does with addresses the web view does not show: another program gets them
// through the URL launcher, or a notice says why nothing opened; the page is never touched.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "engine/material/material.h"
#include "tree_queries.h"

using namespace veltrin;
using testkit::AppHarness;

namespace {

enum class Launcher { launches, saysNo, missing };

struct Case {
    const char* name;
    const char* url;
    const char* target;  // as the native web view reports it
    Launcher launcher;
    bool handedOver;     // the launcher was asked, once, for this address
    const char* notice;  // nullptr: none
};

const Case kCases[] = {
    {"mail program", "mailto:dispatch@example.com?subject=SO-10424", "otherApplication", Launcher::launches, true,
     nullptr},
    {"no mail program", "mailto:dispatch@example.com", "otherApplication", Launcher::saysNo, true,
     "No application is set up to open mailto: links."},
    {"no telephone program", "TEL:+441234567890", "otherApplication", Launcher::saysNo, true,
     "No application is set up to open tel: links."},
    {"launcher missing", "tel:+441234567890", "otherApplication", Launcher::missing, false,
     "The tel: link could not be opened: "},
    {"local file", "file:///etc/passwd", "refused", Launcher::launches, false,
     "This link to a local file cannot be opened here."},
    {"no address at all", "not an address", "refused", Launcher::launches, false, "This link cannot be opened here."},
    // The native side's word is final: a target the application does not know opens nothing.
    {"unknown target", "mailto:a@example.com", "somewhereElse", Launcher::launches, false,
     "This link cannot be opened here."},
};

void tap(AppHarness& app, Offset at) {
    app.view().handlePointer({PointerEvent::Kind::move, at});
    app.view().handlePointer({PointerEvent::Kind::down, at});
    app.view().handlePointer({PointerEvent::Kind::up, at});
    app.engine().pump();
}

}  // namespace

TEST(ShellExternalLinks, HandedOverOnceOrExplainedInANotice) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.start();
        auto& launcher = app.fakes().launcher;
        auto& web = app.fakes().webView;
        launcher.answer = c.launcher != Launcher::saysNo;
        if (c.launcher == Launcher::missing)
            app.engine().engine().registry().setMethodHandler("veltrin/url_launcher", nullptr);
        const auto callsBefore = web.calls.size();

        web.sendExternalLink(c.url, c.target);
        app.engine().pump();

        if (c.handedOver) {
            ASSERT_EQ(launcher.launches.size(), 1u);
            EXPECT_EQ(launcher.launches[0].at("url"), c.url);
            EXPECT_EQ(launcher.launches[0].at("mode"), "externalApplication");
        } else {
            EXPECT_TRUE(launcher.launches.empty());
        }
        if (c.notice) {
            Element* shown = testkit::findTextStartingWith(app.view(), c.notice);
            EXPECT_NE(shown, nullptr) << "no notice starting with: " << c.notice;
        } else {
            EXPECT_TRUE(testkit::findAll<Text>(app.view(), [](const Text& t) {
                            return t.text.find("link") != std::string::npos;
                        }).empty());
        }
        // The page stays as it was: nothing is asked of the web view.
        EXPECT_EQ(web.calls.size(), callsBefore);
    }
}

TEST(ShellExternalLinks, ARetriedWebViewReportsOnceAndTheOldOneNoMore) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    web.loadFailure = "The home address could not be loaded";
    app.start();
    const int firstView = web.lastViewId;
    web.loadFailure.reset();
    Element* retry = testkit::findText(app.view(), "Retry");
    ASSERT_NE(retry, nullptr);
    tap(app, retry->globalRect().center());
    ASSERT_EQ(web.viewsCreated, 2);

    web.sendExternalLink("mailto:old@example.com", "otherApplication", firstView);
    web.sendExternalLink("mailto:new@example.com", "otherApplication");
    app.engine().pump();
    ASSERT_EQ(app.fakes().launcher.launches.size(), 1u);
    EXPECT_EQ(app.fakes().launcher.launches[0].at("url"), "mailto:new@example.com");
}

TEST(ShellExternalLinks, NothingIsOpenedOnceTheScreenIsGone) {
    std::vector<std::string> errors;
    setUnhandledErrorSink([&](std::exception_ptr e) { errors.push_back(describeError(e)); });
    {
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.start();
        app.fakes().launcher.answer = false;
        app.fakes().webView.sendExternalLink("mailto:late@example.com", "otherApplication");
        app.view().clear();
        app.engine().pump();
        EXPECT_TRUE(app.fakes().launcher.launches.empty());
        EXPECT_EQ(app.fakes().webView.methods().back(), "dispose");
    }
    setUnhandledErrorSink(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
}
