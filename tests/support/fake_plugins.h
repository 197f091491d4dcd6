#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/geometry.h"

namespace veltrin::testkit {

struct RecordedCall {
    std::string method;
    Json arguments;
};

// Answers the window-manager channel like a real window would, and records every call.
class FakeWindowManager {
public:
    explicit FakeWindowManager(PluginRegistry& registry);
    std::vector<RecordedCall> calls;
    bool fullScreen = false, maximized = false, minimized = false, visible = false, focused = false;
    Rect bounds{10, 10, 1280, 720};
    Size minimumSize;
    std::string title;
    // A method that fails with this text, if set.
    std::optional<std::string> failing;
    // waitUntilReadyToShow answers only when released (a window slow to be ready).
    bool holdReadyToShow = false;
    void releaseReadyToShow();
    std::vector<std::string> methods() const;

private:
    std::optional<MethodReply> heldReady_;
};

struct FakeDisplay {
    std::string id;
    Size size;
    std::optional<Offset> visiblePosition;
    std::optional<Size> visibleSize;
    Json toJson() const;
};

class FakeScreenInfo {
public:
    explicit FakeScreenInfo(PluginRegistry& registry);
    std::vector<FakeDisplay> displays{{"1", {1920, 1080}, Offset{0, 0}, Size{1920, 1040}}};
    std::size_t primary = 0;
    Offset cursor{100, 100};
    std::vector<std::string> calls;
};

class FakeUrlLauncher {
public:
    explicit FakeUrlLauncher(PluginRegistry& registry);
    std::vector<Json> launches;
    bool answer = true;
};

// A web view whose initialise succeeds, fails or waits until released.
class FakeWebView {
public:
    enum class Mode { succeed, fail, wait };
    explicit FakeWebView(PluginRegistry& registry);
    Mode mode = Mode::succeed;
    std::string failure = "The web view could not be created";
    std::optional<std::string> loadFailure;
    std::vector<RecordedCall> calls;
    int viewsCreated = 0;
    int lastViewId = 0;

    // Answers initialise calls held back in wait mode.
    void release(bool succeed = true);
    std::size_t waiting() const { return held_.size(); }
    // Events as the native side would send them.
    void sendLoadingState(const std::string& state, int viewId = 0);
    void sendMessage(const Json& data, const std::string& origin, int viewId = 0);
    void sendDownloadEvent(const Json& event, int viewId = 0);
    // An event on one of the view's other event channels ("shortcut_keys", "load_failed", ...).
    void sendEvent(const std::string& channel, const Json& event, int viewId = 0);
    void sendEventError(const std::string& channel, const std::string& code, const std::string& message,
                        int viewId = 0);
    // Methods this web view answers with not-implemented, as an older plug-in would.
    std::vector<std::string> unimplemented;
    // What selectedText answers: the text the page has selected; with holdSelection, the answers
    // wait for answerSelection.
    std::string selection;
    bool holdSelection = false;
    void answerSelection();
    // An address a page tried to leave for, with the target the native side decided on.
    // As the native web view reports a stopped link: `origin` of the document a person acted in
    // and whether that person's click or key started it.
    void sendExternalLink(const std::string& url, const std::string& target, const std::string& origin = {},
                          bool userGesture = false, int viewId = 0);
    std::vector<std::string> methods() const;

private:
    PluginRegistry& registry_;
    std::vector<MethodReply> held_;
    std::vector<MethodReply> heldSelection_;
};

// All four, registered on one registry.
struct FakePlugins {
    explicit FakePlugins(PluginRegistry& registry)
        : windows(registry), screens(registry), launcher(registry), webView(registry) {}
    FakeWindowManager windows;
    FakeScreenInfo screens;
    FakeUrlLauncher launcher;
    FakeWebView webView;
};

}  // namespace veltrin::testkit
