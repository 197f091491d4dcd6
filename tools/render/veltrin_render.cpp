// Renders the real application library, in one of its screen states, to a PNG without a
// display. The plug-ins are stand-ins: a web view that starts, fails or never finishes.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app_harness.h"
#include "engine/widgets/basic.h"

using namespace veltrin;

namespace {

// Returns 2 so that main can pass it on as the exit code, distinct from the 1 used when rendering
// itself fails.
int usage() {
    std::cerr
        << "usage: veltrin-render --state starting|running|failed|notice|question|downloading [--width W --height H]\n"
           "                      [--message TEXT] [--bundle DIR] --out FILE.png\n";
    return 2;
}

// Whether a text starting with `prefix` shows.
bool showsTextStartingWith(View& view, const std::string& prefix) {
    bool found = false;
    view.visitAll([&](Element& e) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. Elements that hold other widgets fail the cast and are skipped.
        if (auto* t = dynamic_cast<const Text*>(&e.widget()); t && t->text.rfind(prefix, 0) == 0) found = true;
    });
    return found;
}

std::string homeOrigin(const std::string& home) {
    auto scheme = home.find("://");
    auto end = home.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return end == std::string::npos ? home : home.substr(0, end);
}

}  // namespace

// Parses the options, brings the application into the requested state through its fake web view,
// then draws one frame and writes it. Exit codes are 0 for a written image, 1 for a failure on the
// way and 2 for bad arguments.
int main(int argc, char** argv) {
    std::string state, out, message = "The web view could not be created: no runtime is installed on this computer.";
    std::filesystem::path bundle = VELTRIN_BUNDLE_DIR;
    double width = 1280, height = 820;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference and moves it past the value it takes. A flag at the end of the
        // line yields an empty string.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--state")
            state = next();
        else if (a == "--out")
            out = next();
        else if (a == "--message")
            message = next();
        else if (a == "--bundle")
            bundle = next();
        else if (a == "--width")
            width = std::atof(next().c_str());
        else if (a == "--height")
            height = std::atof(next().c_str());
        else
            return usage();
    }
    // Also catches missing and non-numeric values: atof turns both into 0, and an empty state or
    // output name matches nothing allowed.
    if (out.empty() ||
        (state != "starting" && state != "running" && state != "failed" && state != "notice" && state != "question" &&
         state != "downloading") ||
        width <= 0 || height <= 0)
        return usage();

    // A notice comes from a real save, and the question reads the settings: keep both out of
    // the user's own folders.
    std::filesystem::path home;
    if (state == "notice" || state == "question" || state == "downloading") {
        // The process id keeps renderers running at the same time out of each other's folder. For
        // the other states the path stays empty, which later means there is nothing to remove.
        home = std::filesystem::temp_directory_path() / ("veltrin-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("USERPROFILE", home.c_str(), 1);
    }

    // Built after the environment changes above, so that the application sees the temporary home
    // from its beginning.
    testkit::AppHarness app(bundle, {width, height});
    auto& web = app.fakes().webView;
    // The mode has to be chosen before start, which is when the web view is brought up.
    if (state == "starting") web.mode = testkit::FakeWebView::Mode::wait;
    if (state == "failed") {
        web.mode = testkit::FakeWebView::Mode::fail;
        web.failure = message;
    }
    try {
        app.start();
    } catch (const std::exception& e) {
        std::cerr << "veltrin-render: " << e.what() << "\n";
        return 1;
    }
    // These states all build on a loaded page, so the navigation is reported as finished first.
    if (state == "running" || state == "notice" || state == "question" || state == "downloading") {
        web.sendLoadingState("navigationCompleted");
        app.engine().pump();
    }
    if (state == "question") {
        // A person clicked a mail link in the home page for the first time.
        const std::string origin = homeOrigin(VELTRIN_HOME_URL);
        // The condition sends the link again on each check until the question shows; a false
        // result means it never did.
        bool asked = app.engine().runUntil([&] {
            web.sendExternalLink("mailto:dispatch@example.com", "otherApplication", origin, true);
            app.engine().pump();
            return showsTextStartingWith(app.view(), "Open the program");
        });
        if (!asked) {
            std::cerr << "veltrin-render: the question did not appear\n";
            return 1;
        }
    }
    if (state == "downloading") {
        // Two exports under way: one whose size the server gave, one whose size it did not.
        const std::string origin = homeOrigin(VELTRIN_HOME_URL);
        // A size of 0 stands for an unknown total.
        const std::pair<const char*, std::int64_t> exports[] = {{"delivery-orders.xlsx", 4'000'000},
                                                                {"route-north-3.zip", 0}};
        int id = 0;
        for (const auto& entry : exports) {
            const std::string name = entry.first;
            const std::int64_t total = entry.second;
            web.sendDownloadEvent({{"kind", "started"},
                                   {"downloadId", ++id},
                                   {"suggestedName", name},
                                   {"url", std::string(VELTRIN_HOME_URL) + "export"},
                                   {"origin", origin}});
            // Uses the id that the started event has just incremented, so both events refer to the
            // same download.
            Json progress{{"kind", "progress"}, {"downloadId", id}, {"receivedBytes", 2'650'000}};
            // An unknown total is left out of the event instead of being sent as 0.
            if (total) progress["totalBytes"] = total;
            // Progress is sent after waiting for the started download to show up, so that it has
            // an entry to update.
            app.engine().runUntil(
                [&] { return showsTextStartingWith(app.view(), std::string("Downloading ") + name); });
            web.sendDownloadEvent(progress);
            app.engine().pump();
        }
        // 2,650,000 bytes must read as 2.6 MB, which is a decimal megabyte; dividing by 1,048,576
        // would give 2.5. Progress for the last download is checked, the one without a total.
        if (!showsTextStartingWith(app.view(), "Downloading route-north-3.zip: 2.6 MB")) {
            std::cerr << "veltrin-render: the downloads did not appear\n";
            return 1;
        }
    }
    if (state == "notice") {
        web.sendMessage({{"type", "download"},
                         {"fileName", "delivery-orders.csv"},
                         {"mimeType", "text/csv"},
                         {"encoding", "utf8"},
                         {"content", "order,customer\n1042,Harbour Foods\n"}},
                        homeOrigin(VELTRIN_HOME_URL));
        // Only the beginning is matched, because the rest of the notice depends on where the file
        // was saved.
        bool shown = app.engine().runUntil([&] { return showsTextStartingWith(app.view(), "Downloaded to "); });
        if (!shown) {
            std::cerr << "veltrin-render: the download notice did not appear\n";
            return 1;
        }
    }
    // A moment into the animations, so indicators show mid-stride.
    app.engine().advance(Milliseconds(400));
    app.engine().drawFrame();
    // The result is kept until the temporary home has been removed, so a failed write cleans up as
    // well.
    bool ok = app.backend().writePng(out);
    if (!home.empty()) std::filesystem::remove_all(home);
    if (!ok) {
        std::cerr << "veltrin-render: cannot write " << out << "\n";
        return 1;
    }
    // Standard output carries just the path of the finished image; the error messages go to
    // standard error.
    std::cout << out << "\n";
    return 0;
}
