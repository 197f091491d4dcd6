// Where the web view may go: addresses of other programs (mailto:, tel:, ...) and local files
// never replace the page. The navigation is stopped before anything loads, and the address goes
// to the application, which hands it over or says why not.
#include <memory>
#include <string>

#include "plugin_names.h"
#include "web_view/linux/page_messaging.h"
#include "web_view/linux/web_view_instance.h"
#include "web_view/navigation_targets.h"
#include "web_view/refused_link_script.h"

namespace events = veltrin::plugins::web_view_events;

namespace veltrin::webview {

using plugins::NavigationTarget;

namespace {

constexpr const char* kRefusedLinkHandler = "veltrinRefusedLink";

// Runs in our isolated world: page script can neither see nor call its handler.
const char* refusedLinkScript() {
    static const std::string script =
        plugins::refusedLinkScript(R"js(  var handler = window.webkit.messageHandlers.veltrinRefusedLink;
  function post(address) { handler.postMessage(address); }
)js");
    return script.c_str();
}

}  // namespace

void WebViewInstance::reportExternalLink(const char* uri, const char* target) {
    registrar_.registry()
        .eventSink(veltrin::plugins::webViewEventChannel(id_, events::kExternalLinks))
        ->success(Json{{"url", uri}, {"target", target}});
}

bool WebViewInstance::mayNavigate(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // No address (a new window opened empty) is nothing to decide on.
    if (!uri || !*uri) return true;
    const NavigationTarget target = plugins::navigationTargetFor(uri);
    if (target == NavigationTarget::webView) return true;
    reportExternalLink(uri, plugins::navigationTargetName(target));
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

void WebViewInstance::watchRefusedLinks() {
    g_signal_connect(content_.get(), (std::string("script-message-received::") + kRefusedLinkHandler).c_str(),
                     G_CALLBACK(&WebViewInstance::onRefusedLink), this);
    // Without the handler the script finds nothing to post to and stays idle; the links stay
    // stopped all the same, only without a notice.
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kRefusedLinkHandler,
                                                                              kIsolatedWorld))
        return;
    CHandle<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new_for_world(
        refusedLinkScript(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kIsolatedWorld, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_.get(), script.get());
}

void WebViewInstance::onRefusedLink(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* posted = webkit_javascript_result_get_js_value(result);
    if (!posted || !jsc_value_is_string(posted)) return;
    std::unique_ptr<char, decltype(&g_free)> uri(jsc_value_to_string(posted), &g_free);
    // Only what the one decision refuses is reported from here: this path never makes the
    // application start a program.
    if (uri && plugins::navigationTargetFor(uri.get()) == NavigationTarget::refused)
        static_cast<WebViewInstance*>(data)->reportExternalLink(uri.get(), "refused");
}

}  // namespace veltrin::webview
