/*
 * Stands in for the host side of four plug-in channels: window manager, screen information,
 * address launcher and web view. Each constructor registers a handler that records what the
 * application asks and answers from plain fields, which a test sets beforehand and reads
 * afterwards. Some replies can be held back, so that a test decides when the application goes on.
 * Events travel the other way, from the web view fake through the registry's sinks to the
 * application. The handlers keep a pointer to their fake, so a fake must stay in place for as long
 * as calls can arrive.
 */
#include "fake_plugins.h"

#include <algorithm>
#include <utility>

namespace veltrin::testkit {

namespace {
Json sizeJson(Size s) { return {{"width", s.width}, {"height", s.height}}; }
}  // namespace

// Also ends the holding, so later waits are answered at once. The kept reply is taken out before
// it is answered, so a second release finds nothing and does nothing.
void FakeWindowManager::releaseReadyToShow() {
    holdReadyToShow = false;
    if (auto reply = std::exchange(heldReady_, std::nullopt)) reply->success();
}

FakeWindowManager::FakeWindowManager(PluginRegistry& registry) {
    registry.setMethodHandler(
        "veltrin/window_manager", [this](const std::string& method, const Json& args, MethodReply reply) {
            // Recorded before anything is decided, so calls that fail or are held appear in the
            // list too.
            calls.push_back({method, args});
            // Comes before the state changes below: a failing "setFullScreen", for instance,
            // leaves fullScreen as it was.
            if (failing && *failing == method) return reply.error("failed", method + " failed");
            if (method == "waitUntilReadyToShow" && holdReadyToShow) {
                // There is room for one reply; a second wait while holding would replace the
                // first.
                heldReady_.emplace(std::move(reply));
                return;
            }
            if (method == "isFullScreen") return reply.success(fullScreen);
            if (method == "isMaximized") return reply.success(maximized);
            if (method == "isMinimized") return reply.success(minimized);
            if (method == "setFullScreen")
                fullScreen = args.at("isFullScreen").get<bool>();
            else if (method == "unmaximize")
                maximized = false;
            else if (method == "restore")
                minimized = false;
            else if (method == "setBounds") {
                // Size and position are optional apart from each other, so a move alone keeps the
                // size. Within a pair the first key speaks for both: width must come with height,
                // and x with y.
                if (args.contains("width")) bounds.width = args["width"], bounds.height = args["height"];
                if (args.contains("x")) bounds.x = args["x"], bounds.y = args["y"];
            } else if (method == "getBounds")
                return reply.success(
                    {{"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}});
            else if (method == "setMinimumSize")
                minimumSize = {args["width"], args["height"]};
            else if (method == "setTitle")
                title = args.at("title");
            else if (method == "show")
                visible = true;
            else if (method == "focus")
                focused = true;
            // Reached by the setters above and also by methods with no branch here, which
            // therefore succeed with no effect beyond being recorded.
            reply.success();
        });
}

std::vector<std::string> FakeWindowManager::methods() const {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.method);
    return out;
}

Json FakeDisplay::toJson() const {
    Json j{{"id", id}, {"name", "Display " + id}, {"scaleFactor", 1.0}, {"size", sizeJson(size)}};
    // An unset position or size is sent as an explicit null, so the key is present either way.
    j["visiblePosition"] = visiblePosition ? Json{{"x", visiblePosition->x}, {"y", visiblePosition->y}} : Json();
    j["visibleSize"] = visibleSize ? sizeJson(*visibleSize) : Json();
    return j;
}

FakeScreenInfo::FakeScreenInfo(PluginRegistry& registry) {
    registry.setMethodHandler("veltrin/screen_info", [this](const std::string& method, const Json&, MethodReply reply) {
        calls.push_back(method);
        // The primary display is an index into the list; at() throws if a test sets it outside.
        if (method == "getPrimaryDisplay") return reply.success(displays.at(primary).toJson());
        if (method == "getAllDisplays") {
            Json list = Json::array();
            for (auto& d : displays) list.push_back(d.toJson());
            return reply.success({{"displays", list}});
        }
        if (method == "getCursorScreenPoint") return reply.success({{"x", cursor.x}, {"y", cursor.y}});
        // Unlike the window manager, this fake refuses methods it does not know.
        reply.notImplemented(method);
    });
}

FakeUrlLauncher::FakeUrlLauncher(PluginRegistry& registry) {
    registry.setMethodHandler("veltrin/url_launcher", [this](const std::string&, const Json& args, MethodReply reply) {
        // The method name is not looked at: any call on this channel counts as a launch and gets
        // the same answer.
        launches.push_back(args);
        reply.success(answer);
    });
}

FakeWebView::FakeWebView(PluginRegistry& registry) : registry_(registry) {
    registry.setMethodHandler(
        "veltrin/web_view", [this](const std::string& method, const Json& args, MethodReply reply) {
            calls.push_back({method, args});
            if (method == "create") {
                // Counted up before use, so the first view gets id 1. That leaves 0 free to mean
                // "the latest view" in the send functions below.
                lastViewId = ++viewsCreated;
                return reply.success({{"viewId", lastViewId}});
            }
            // In the remaining mode neither branch is taken, and the call falls through to the
            // plain success at the end.
            if (method == "initialize") {
                if (mode == Mode::fail) return reply.error("initialize-failed", failure);
                if (mode == Mode::wait) {
                    held_.push_back(std::move(reply));
                    return;
                }
            }
            // Checked after "create" has returned, so listing "create" there has no effect.
            if (std::find(unimplemented.begin(), unimplemented.end(), method) != unimplemented.end())
                return reply.notImplemented(method);
            if (method == "loadUrl" && loadFailure) return reply.error("load-failed", *loadFailure);
            // The count already includes this call, so ids grow with each script: as the fifth
            // call of a start, it gets 5.
            if (method == "addScriptToExecuteOnDocumentCreated") return reply.success({{"id", calls.size()}});
            if (method == "selectedText" && holdSelection) return heldSelection_.push_back(std::move(reply));
            if (method == "selectedText") return reply.success({{"text", selection}});
            reply.success();
        });
}

// Answers each held "initialize" in the order it came. The mode is left alone, so a later
// "initialize" is held again unless the test changes it.
void FakeWebView::release(bool succeed) {
    // The list is emptied before the first answer, so a request that arrives while answering is
    // kept for the next release and does not disturb the loop.
    auto held = std::move(held_);
    held_.clear();
    for (auto& r : held) {
        if (succeed)
            r.success();
        else
            r.error("initialize-failed", failure);
    }
}

void FakeWebView::answerSelection() {
    auto held = std::move(heldSelection_);
    heldSelection_.clear();
    // The selection is read now, not when it was asked for, so a test can change it in between and
    // the late answer carries the new text.
    for (auto& r : held) r.success({{"text", selection}});
}

// The channel name carries the view's id: view 1 listens on "veltrin/web_view/1/loading_state". An
// id of 0 picks the latest view.
void FakeWebView::sendLoadingState(const std::string& state, int viewId) {
    registry_.eventSink("veltrin/web_view/" + std::to_string(viewId ? viewId : lastViewId) + "/loading_state")
        ->success(state);
}

// The origin travels beside the data, so a test can send the same message as if from different
// senders.
void FakeWebView::sendMessage(const Json& data, const std::string& origin, int viewId) {
    registry_.eventSink("veltrin/web_view/" + std::to_string(viewId ? viewId : lastViewId) + "/messages")
        ->success({{"data", data}, {"origin", origin}});
}

void FakeWebView::sendEvent(const std::string& channel, const Json& event, int viewId) {
    registry_.eventSink("veltrin/web_view/" + std::to_string(viewId ? viewId : lastViewId) + "/" + channel)
        ->success(event);
}

void FakeWebView::sendDownloadEvent(const Json& event, int viewId) {
    registry_.eventSink("veltrin/web_view/" + std::to_string(viewId ? viewId : lastViewId) + "/downloads")
        ->success(event);
}

void FakeWebView::sendExternalLink(const std::string& url, const std::string& target, const std::string& origin,
                                   bool userGesture, int viewId) {
    registry_.eventSink("veltrin/web_view/" + std::to_string(viewId ? viewId : lastViewId) + "/external_links")
        ->success({{"url", url}, {"target", target}, {"origin", origin}, {"userGesture", userGesture}});
}

// Puts an error, not a value, on the event stream, for testing how a listener takes it.
void FakeWebView::sendEventError(const std::string& channel, const std::string& code, const std::string& message,
                                 int viewId) {
    registry_.eventSink("veltrin/web_view/" + std::to_string(viewId ? viewId : lastViewId) + "/" + channel)
        ->error(code, message);
}

std::vector<std::string> FakeWebView::methods() const {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.method);
    return out;
}

}  // namespace veltrin::testkit
