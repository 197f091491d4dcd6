// Where the web view may go: addresses of other programs (mailto:, tel:, ...) and local files
// never replace the page. The navigation is stopped before anything loads, and the address goes
// to the application, which hands it over or says why not.
#include "web_view/linux/web_view_instance.h"
#include "web_view/navigation_targets.h"

namespace veltrin::webview {

using plugins::NavigationTarget;

bool WebViewInstance::mayNavigate(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // No address (a new window opened empty) is nothing to decide on.
    if (!uri || !*uri) return true;
    const NavigationTarget target = plugins::navigationTargetFor(uri);
    if (target == NavigationTarget::webView) return true;
    registrar_.registry()
        .eventSink("veltrin/web_view/" + std::to_string(id_) + "/external_links")
        ->success(Json{{"url", uri}, {"target", plugins::navigationTargetName(target)}});
    return false;
}

gboolean WebViewInstance::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer data) {
    // Navigations of the main frame and of every frame, and new windows (target="_blank"); a
    // new window that page code opens comes to onCreate instead.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* self = static_cast<WebViewInstance*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (self->mayNavigate(action)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace veltrin::webview
