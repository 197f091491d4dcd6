// Where the web view may go: addresses of other programs (mailto:, tel:, ...) and local files
// never replace the page or a frame of it. The navigation is stopped before anything loads,
// and the address goes to the application, which hands it over or says why not.
#include <chrono>
#include <string>

#include "web_view/navigation_targets.h"
#include "web_view/refused_link_script.h"
#include "web_view/windows/uri_origin.h"
#include "web_view/windows/web_view2_instance.h"
#include "web_view/windows/web_view2_texts.h"

namespace veltrin::webview {

using plugins::NavigationTarget;

namespace {

std::string uriOf(ICoreWebView2NavigationStartingEventArgs* args) {
    CoTaskString uri;
    if (!args || FAILED(args->get_Uri(uri.put()))) return {};
    return narrow(uri.get());
}

}  // namespace

const char* WebView2Instance::refusedLinkScript() {
    static const std::string script =
        plugins::refusedLinkScript(R"js(  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  var send = webview.postMessage.bind(webview);
  function post(address) { send({veltrinPageInput: 'refusedLink', url: address}); }
)js");
    return script.c_str();
}

void WebView2Instance::refusedLink(const Json& message) {
    auto url = message.find("url");
    if (url == message.end() || !url->is_string()) return;
    // Only what the one decision refuses is reported from here: this path, which page script
    // can take too, never makes the application start a program.
    const std::string address = url->get<std::string>();
    if (plugins::navigationTargetFor(address) == NavigationTarget::refused)
        reportExternalLink(address, "refused", {}, false);
}

void WebView2Instance::reportExternalLink(const std::string& uri, const char* target, const std::string& origin,
                                          bool userGesture) {
    externalLinks_->success(Json{{"url", uri}, {"target", target}, {"origin", origin}, {"userGesture", userGesture}});
}

bool WebView2Instance::mayNavigate(const std::string& uri, const std::string& actingOrigin, bool userInitiated) {
    // No address (a new window opened empty) is nothing to decide on.
    if (uri.empty()) return true;
    const NavigationTarget target = plugins::navigationTargetFor(uri);
    if (target == NavigationTarget::webView) return true;
    // The runtime tells a person's navigation apart from page code's, but not one click from
    // the next: a page turning one click into a loop of links gets the first in a second.
    const auto now = std::chrono::steady_clock::now();
    const bool gesture = target == NavigationTarget::otherApplication && userInitiated && !actingOrigin.empty() &&
                         now - lastHandOver_ >= std::chrono::seconds(1);
    if (gesture) lastHandOver_ = now;
    reportExternalLink(uri, plugins::navigationTargetName(target), gesture ? actingOrigin : std::string(), gesture);
    return false;
}

namespace {
bool userInitiated(ICoreWebView2NavigationStartingEventArgs* args) {
    BOOL initiated = FALSE;
    return args && SUCCEEDED(args->get_IsUserInitiated(&initiated)) && initiated;
}
}  // namespace

void WebView2Instance::navigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    const std::string uri = uriOf(args);
    // The main frame's document is the one that navigates it.
    if (!mayNavigate(uri, currentOrigin(), userInitiated(args))) {
        // Its completion (cancelled) leaves the page as it was.
        args->put_Cancel(TRUE);
        return;
    }
    UINT64 navigation = 0;
    if (args && SUCCEEDED(args->get_NavigationId(&navigation))) {
        // Each ends with a completion; a runtime that skipped some must not make this grow.
        if (navigations_.size() > 64) navigations_.clear();
        navigations_[navigation] = uri;
    }
    loadingStates_->success("loading");
}

void WebView2Instance::frameNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    // Which document in the frame asked is not told here: no program is started for a frame.
    if (!mayNavigate(uriOf(args), {}, false)) args->put_Cancel(TRUE);
}

std::string WebView2Instance::newWindowOrigin(ICoreWebView2NewWindowRequestedEventArgs* args) const {
    // The runtime names the frame whose document asked (its own address, a frame of another
    // origin included). A runtime too old to say leaves it unknown, and no program starts.
    auto named =
        ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::retain(args).query<ICoreWebView2NewWindowRequestedEventArgs3>(
            IID_ICoreWebView2NewWindowRequestedEventArgs3);
    ComPtr<ICoreWebView2FrameInfo> frame;
    if (!named || FAILED(named->get_OriginalSourceFrameInfo(frame.put())) || !frame) return {};
    CoTaskString source;
    if (FAILED(frame->get_Source(source.put()))) return {};
    return originOf(narrow(source.get()));
}

void WebView2Instance::newWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args) return;
    CoTaskString uri;
    const std::string address = SUCCEEDED(args->get_Uri(uri.put())) ? narrow(uri.get()) : std::string();
    BOOL initiated = FALSE;
    args->get_IsUserInitiated(&initiated);
    // A frame's window.open is told apart only by the runtimes that name the frame: without
    // that, the request counts as the main document's only when it is a top-level one.
    if (!mayNavigate(address, newWindowOrigin(args), initiated)) {
        // Handled without a new view: nothing opens, the address went to the application.
        args->put_Handled(TRUE);
        return;
    }
    switch (popupPolicy_) {
        case PopupPolicy::deny:
            args->put_Handled(TRUE);
            return;
        case PopupPolicy::sameWindow:
            args->put_Handled(TRUE);
            if (!address.empty()) webView_->Navigate(uri.get());
            return;
        case PopupPolicy::allow:
            return;  // the runtime opens its own window
    }
}

}  // namespace veltrin::webview
