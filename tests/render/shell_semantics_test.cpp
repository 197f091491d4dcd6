// What assistive technology is told about the real shell: its nodes in reading order, their
// actions, and the notices it announces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app_harness.h"
#include "engine/material/material.h"
#include "test_environment.h"

using namespace veltrin;
using testkit::AppHarness;
using testkit::FakeWebView;

namespace {

// Walks depth first, so a node comes before its children and siblings keep their order. The root
// itself is left out. The pointers lead into the tree passed in and hold only while that tree
// stands unchanged.
std::vector<const SemanticsNode*> readingOrder(const SemanticsNode& root) {
    std::vector<const SemanticsNode*> out;
    std::function<void(const SemanticsNode&)> walk = [&](const SemanticsNode& n) {
        for (const auto& c : n.children) {
            out.push_back(&c);
            walk(c);
        }
    };
    walk(root);
    return out;
}

// "role:name" of each node, the platform's view as "web", which reads well in failures.
std::vector<std::string> outline(AppHarness& app) {
    std::vector<std::string> out;
    for (const auto* n : readingOrder(app.view().semantics())) {
        std::string entry = semanticsRoleName(n->role);
        if (n->heading) entry += "(heading)";
        if (n->busy) entry += "(busy)";
        // A node without a name gives its role and marks alone, as in "progress(busy)"; a named
        // heading gives "text(heading):Unable to load Veltrin Delivery".
        if (!n->name.empty()) entry += ":" + n->name;
        out.push_back(entry);
    }
    return out;
}

// The name must match exactly. The first match in reading order wins, and null means that no node
// has it.
const SemanticsNode* named(AppHarness& app, const std::string& name) {
    for (const auto* n : readingOrder(app.view().semantics()))
        if (n->name == name) return n;
    return nullptr;
}

// False means either that no node has the name or that the view did not perform the action. The
// pump lets what the press started reach the fakes before the caller checks them.
bool pressNamed(AppHarness& app, const std::string& name) {
    const auto* node = named(app, name);
    if (!node) return false;
    bool done = app.view().performSemanticsAction(node->id, SemanticsAction::press);
    app.engine().pump();
    return done;
}

const std::vector<std::string> kToolbar{"image:Veltrin Delivery logo", "text:Veltrin Delivery", "button:Back",
                                        "button:Refresh", "button:Open in browser"};

// Works on a copy, so the shared toolbar list stays as it is for the next expectation.
std::vector<std::string> toolbarThen(std::vector<std::string> rest) {
    auto all = kToolbar;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

}  // namespace

TEST(ShellSemantics, ToolbarThenPageAndTheLoadingBarWhileAPageLoads) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    auto& web = app.fakes().webView;
    EXPECT_EQ(outline(app), toolbarThen({"progress(busy)", "platformView"}));
    // Until this state arrives the busy progress node stands between the toolbar and the page;
    // afterwards only the page is left.
    web.sendLoadingState("navigationCompleted");
    app.engine().pump();
    EXPECT_EQ(outline(app), toolbarThen({"platformView"}));
    // The outline just checked ends with the platform view, so the last node is the page.
    const SemanticsNode* page = readingOrder(app.view().semantics()).back();
    EXPECT_EQ(page->platformViewId, web.lastViewId);
    EXPECT_EQ(page->rect, *app.backend().platformViews().at(web.lastViewId));
    // The toolbar's buttons lie in the 54-high bar, at its right end, in Tab order.
    double previousRight = 0;
    for (const char* name : {"Back", "Refresh", "Open in browser"}) {
        const auto* button = named(app, name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->focusable) << name;
        EXPECT_GE(button->rect.y, 0) << name;
        EXPECT_LE(button->rect.bottom(), 54) << name;
        // The harness window is 1280 wide by default, so 640 is its middle.
        EXPECT_GT(button->rect.x, 640) << name;
        // Starting no further left than the previous button's right edge proves both the order and
        // that the buttons do not overlap.
        EXPECT_GE(button->rect.x, previousRight) << name;
        previousRight = button->rect.right();
    }
}

TEST(ShellSemantics, ButtonActionsDoWhatAClickDoes) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    app.start();
    auto& web = app.fakes().webView;
    ASSERT_TRUE(pressNamed(app, "Back"));
    ASSERT_TRUE(pressNamed(app, "Refresh"));
    // A second press tells one reload per press from a reload that happens only once: the count
    // below must be 2.
    ASSERT_TRUE(pressNamed(app, "Refresh"));
    ASSERT_TRUE(pressNamed(app, "Open in browser"));
    auto methods = web.methods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "goBack"), 1);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "reload"), 2);
    // Asserted rather than expected, because the next line indexes the first launch.
    ASSERT_EQ(app.fakes().launcher.launches.size(), 1u);
    EXPECT_EQ(app.fakes().launcher.launches[0].at("url"), VELTRIN_HOME_URL);
    // Tab order and accessibility focus agree.
    app.view().handleKey({Key::tab});
    // The first Tab reaches Back and the second Refresh, the same order as in the outline.
    app.view().handleKey({Key::tab});
    app.engine().drawFrame();
    ASSERT_NE(app.view().semantics().focusedNode(), nullptr);
    EXPECT_EQ(app.view().semantics().focusedNode()->name, "Refresh");
}

TEST(ShellSemantics, StartingShowsABusySpinnerInsteadOfThePage) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    // Set before the start, since the fake reads the mode when the initialise call comes. The
    // reply is then held and never released here.
    app.fakes().webView.mode = FakeWebView::Mode::wait;
    app.start();
    // The first progress node is the loading bar, the second the spinner in the place where the
    // page would be.
    EXPECT_EQ(outline(app), toolbarThen({"progress(busy)", "progress(busy)"}));
}

TEST(ShellSemantics, ErrorViewHasAHeadingItsMessageAndARetryButtonThatWorks) {
    AppHarness app(VELTRIN_BUNDLE_DIR);
    auto& web = app.fakes().webView;
    web.mode = FakeWebView::Mode::fail;
    web.failure = "The web view could not be created";
    app.start();
    EXPECT_EQ(outline(app), toolbarThen({"text(heading):Unable to load Veltrin Delivery",
                                         "text:The web view could not be created", "button:Retry"}));
    // The mode must change before the press, or the retried initialise would fail again.
    web.mode = FakeWebView::Mode::succeed;
    ASSERT_TRUE(pressNamed(app, "Retry"));
    web.sendLoadingState("navigationCompleted");
    app.engine().pump();
    EXPECT_EQ(outline(app), toolbarThen({"platformView"}));
}

TEST(ShellSemantics, ASavedDownloadIsAnnouncedAfterThePage) {
    const auto home = std::filesystem::temp_directory_path() / ("veltrin-semantics-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    // Saves go to a Downloads folder of a temporary home.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) {
        const char* v = std::getenv(var);
        // The value is copied because the pointer from getenv may not outlive the changes below.
        // An unset variable is kept as nullopt, apart from one set to an empty string.
        saved.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    {
        // The inner block ends the application before the variables are put back and the folder is
        // deleted.
        AppHarness app(VELTRIN_BUNDLE_DIR);
        app.start();
        auto& web = app.fakes().webView;
        web.sendLoadingState("navigationCompleted");
        web.sendMessage({{"type", "download"},
                         {"fileName", "report.txt"},
                         {"mimeType", "text/plain"},
                         {"encoding", "utf8"},
                         {"content", "x"}},
                        testkit::homeOrigin(VELTRIN_HOME_URL));
        const std::string text = "Downloaded to " + (home / "Downloads" / "report.txt").string();
        // Runs the loop until a node bears the whole text, path included, as the notice follows
        // the save.
        ASSERT_TRUE(app.engine().runUntil([&] { return named(app, text) != nullptr; }));
        EXPECT_EQ(outline(app), toolbarThen({"platformView", "status:" + text}));
        // Comparing the whole list also catches a notice announced twice.
        EXPECT_EQ(app.backend().announcements(), std::vector<std::string>{text});
    }
    for (auto& [var, value] : saved)
        if (value)
            ::setenv(var.c_str(), value->c_str(), 1);
        else
            ::unsetenv(var.c_str());
    std::filesystem::remove_all(home);
}
