// Where the web view may go: addresses of other programs (mailto:, tel:, ...) and local files
// never replace the page or a frame of it. The navigation is stopped before anything loads,
// and the address goes to the application, which hands it over or says why not.
#include <string>

#include "web_view/navigation_targets.h"
#include "web_view/refused_link_script.h"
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
    if (plugins::navigationTargetFor(address) == NavigationTarget::refused) reportExternalLink(address, "refused");
}

void WebView2Instance::reportExternalLink(const std::string& uri, const char* target) {
    externalLinks_->success(Json{{"url", uri}, {"target", target}});
}

bool WebView2Instance::mayNavigate(const std::string& uri) {
    // No address (a new window opened empty) is nothing to decide on.
    if (uri.empty()) return true;
    const NavigationTarget target = plugins::navigationTargetFor(uri);
    if (target == NavigationTarget::webView) return true;
    reportExternalLink(uri, plugins::navigationTargetName(target));
    return false;
}

void WebView2Instance::navigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    const std::string uri = uriOf(args);
    if (!mayNavigate(uri)) {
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
    if (!mayNavigate(uriOf(args))) args->put_Cancel(TRUE);
}

void WebView2Instance::newWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args) return;
    CoTaskString uri;
    const std::string address = SUCCEEDED(args->get_Uri(uri.put())) ? narrow(uri.get()) : std::string();
    if (!mayNavigate(address)) {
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
