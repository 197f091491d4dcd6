// Where the web view may go: addresses of other programs (mailto:, tel:, ...) and local files
// never replace the page. The navigation is stopped before anything loads, and the address goes
// to the application, which hands it over or says why not.
#include <memory>

#include "plugin_names.h"
#include "web_view/linux/page_messaging.h"
#include "web_view/linux/web_view_instance.h"
#include "web_view/navigation_targets.h"

namespace events = veltrin::plugins::web_view_events;

namespace veltrin::webview {

using plugins::NavigationTarget;

namespace {

constexpr const char* kRefusedLinkHandler = "veltrinRefusedLink";

// WebKit itself stops a web page's links to local files, before any policy decision and
// without a word to the application, so the user would click and see nothing happen. This
// script, in our isolated world (page script can neither see nor call its handler), sees the
// clicks on such links and the submits of forms to such addresses that the page leaves to the
// browser, and reports the address. A local file's own page reaches the policy decision
// instead, so it reports nothing there.
const char* refusedLinkScript() {
    return R"js((function () {
  'use strict';
  var handler = window.webkit.messageHandlers.veltrinRefusedLink;
  function report(event, address) {
    if (location.protocol === 'file:') return;
    if (typeof address !== 'string' || !/^[\s\x00-\x1f]*file:/i.test(address)) return;
    // Once the page's own handlers have run: a link the page takes care of is none of ours.
    setTimeout(function () { if (!event.defaultPrevented) handler.postMessage(address); }, 0);
  }
  window.addEventListener('click', function (event) {
    if (event.button !== 0 || !event.target || typeof event.target.closest !== 'function') return;
    var link = event.target.closest('a[href], area[href]');
    if (link) report(event, link.href);
  }, true);
  window.addEventListener('submit', function (event) {
    var form = event.target;
    if (!form || typeof form.action !== 'string') return;
    var submitter = event.submitter;
    var own = submitter && submitter.hasAttribute && submitter.hasAttribute('formaction');
    report(event, own ? submitter.formAction : form.action);
  }, true);
})();)js";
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
