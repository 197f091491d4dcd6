// Where the web view may go: addresses of other programs (mailto:, tel:, ...) and local files
// never replace the page. The navigation is stopped before anything loads, and the address goes
// to the application, which hands it over or says why not.
#include <memory>
#include <string>
#include <vector>

#include "plugin_names.h"
#include "web_view/linux/page_messaging.h"
#include "web_view/linux/web_view_downloads.h"
#include "web_view/linux/web_view_instance.h"
#include "web_view/navigation_targets.h"
#include "web_view/refused_link_script.h"

namespace events = veltrin::plugins::web_view_events;

namespace veltrin::webview {

using plugins::NavigationTarget;

namespace {

constexpr const char* kRefusedLinkHandler = "veltrinRefusedLink";
constexpr const char* kActivationHandler = "veltrinActivation";

// A person's click, tap or key in a document, reported from our isolated world with that
// document's origin (its window.origin, which page script can neither reach nor redefine) as it
// happens, before the navigation it may start: both cross to the application in the order the
// page made them. Only events the browser itself made (isTrusted) count.
constexpr const char* kActivationScript = R"js((function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veltrinActivation;
  if (!handler) return;
  function report(event) {
    if (event.isTrusted) handler.postMessage(String(window.origin));
  }
  ['pointerdown', 'mousedown', 'click', 'keydown', 'touchend'].forEach(function (type) {
    window.addEventListener(type, report, true);
  });
})();)js";

// How long after a person's click or key a navigation can still be its own: WebKit itself lets
// a gesture carry over to work the page does right after it.
constexpr gint64 kActivationLifetimeMicroseconds = gint64{5} * G_USEC_PER_SEC;

// Runs in our isolated world: page script can neither see nor call its handler.
const char* refusedLinkScript() {
    static const std::string script =
        plugins::refusedLinkScript(R"js(  var handler = window.webkit.messageHandlers.veltrinRefusedLink;
  function post(address) { handler.postMessage(address); }
)js");
    return script.c_str();
}

}  // namespace

void WebViewInstance::reportExternalLink(const char* uri, const char* target, const std::string& origin,
                                         bool userGesture) {
    registrar_.registry()
        .eventSink(veltrin::plugins::webViewEventChannel(id_, events::kExternalLinks))
        ->success(Json{{"url", uri}, {"target", target}, {"origin", origin}, {"userGesture", userGesture}});
}

bool WebViewInstance::mayNavigate(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // No address (a new window opened empty) is nothing to decide on.
    if (!uri || !*uri) return true;
    const NavigationTarget target = plugins::navigationTargetFor(uri);
    if (target == NavigationTarget::webView) return true;
    // The document a person last acted in speaks for this navigation only when WebKit says a
    // gesture started it, and only once: a page that turns one click into a loop of links gets
    // no more than the first.
    std::string origin;
    bool gesture = false;
    if (target == NavigationTarget::otherApplication && webkit_navigation_action_is_user_gesture(action) &&
        activation_ && !activation_->used &&
        g_get_monotonic_time() - activation_->at < kActivationLifetimeMicroseconds) {
        origin = activation_->origin;
        gesture = true;
        activation_->used = true;
    }
    reportExternalLink(uri, plugins::navigationTargetName(target), origin, gesture);
    return false;
}

void WebViewInstance::reportNewWindow(WebKitNavigationAction* action) {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // Whose request it was: the document a person just acted in when WebKit says a gesture
    // opened it, else the page's (WebKit does not name the frame that called window.open).
    const bool gesture = action && webkit_navigation_action_is_user_gesture(action) && activation_ &&
                         g_get_monotonic_time() - activation_->at < kActivationLifetimeMicroseconds;
    const std::string origin = gesture ? activation_->origin : originOf(webkit_web_view_get_uri(view_.get()));
    registrar_.registry()
        .eventSink(veltrin::plugins::webViewEventChannel(id_, events::kNewWindows))
        ->success(Json{{"url", uri ? uri : ""}, {"origin", origin}, {"userGesture", gesture}});
}

gboolean WebViewInstance::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                        gpointer) {
    // Walked from a copy of the list: removing an item changes the menu's own.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        switch (webkit_context_menu_item_get_stock_action(entry)) {
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
            case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
            case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
                webkit_context_menu_remove(menu, entry);
                break;
            default:
                break;
        }
    }
    g_list_free(items);
    // Separators left at either end or doubled by the removals go too: walked from the end, a
    // separator stays only with an entry below it before the next one, and one left at the top
    // goes after.
    std::vector<WebKitContextMenuItem*> strayLines;
    bool itemBelow = false;
    for (GList* item = g_list_last(webkit_context_menu_get_items(menu)); item; item = item->prev) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        if (!webkit_context_menu_item_is_separator(entry)) {
            itemBelow = true;
        } else if (itemBelow) {
            itemBelow = false;
        } else {
            strayLines.push_back(entry);
        }
    }
    if (GList* first = webkit_context_menu_get_items(menu)) {
        auto* top = static_cast<WebKitContextMenuItem*>(first->data);
        // Walked last, so pushed last when it was stray already.
        if (webkit_context_menu_item_is_separator(top) && (strayLines.empty() || strayLines.back() != top))
            strayLines.push_back(top);
    }
    for (auto* line : strayLines) webkit_context_menu_remove(menu, line);
    // Nothing left to offer: no menu at all rather than an empty one.
    return webkit_context_menu_get_n_items(menu) == 0;
}

void WebViewInstance::watchActivations() {
    g_signal_connect(content_.get(), (std::string("script-message-received::") + kActivationHandler).c_str(),
                     G_CALLBACK(&WebViewInstance::onActivation), this);
    // Without the handler no click is ever known: links to other programs are all refused.
    if (!webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kActivationHandler,
                                                                              kIsolatedWorld))
        return;
    CHandle<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new_for_world(
        kActivationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kIsolatedWorld, nullptr, nullptr));
    webkit_user_content_manager_add_script(content_.get(), script.get());
}

void WebViewInstance::onActivation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* posted = webkit_javascript_result_get_js_value(result);
    if (!posted || !jsc_value_is_string(posted)) return;
    std::unique_ptr<char, decltype(&g_free)> origin(jsc_value_to_string(posted), &g_free);
    if (!origin) return;
    auto* self = static_cast<WebViewInstance*>(data);
    self->activation_ = Activation{origin.get(), g_get_monotonic_time(), false};
    // Back at work in the page after answering "stay" to the question about leaving: the close
    // asked for is over, and no later window.close() of the page's own closes the window.
    if (self->closeAsked_ && !self->closeTimer_) self->closeAsked_ = false;
}

gboolean WebViewInstance::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer data) {
    auto* self = static_cast<WebViewInstance*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // A frame's response that becomes a download is the frame's, not the page's: noted here,
        // so the download is decided by the frame's side, never by the page around it.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
            if (const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr) self->noteFrameResponse(uri);
        }
        // What the web view cannot show (a spreadsheet, an archive, octet-stream) is a file to
        // save, named by the usual rules, also without a Content-Disposition: left to WebKit,
        // such a response is dropped without a word.
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        return FALSE;
    }
    // Navigations of the main frame and of every frame, and new windows (target="_blank"); a
    // new window that page code opens comes to onCreate instead.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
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
        static_cast<WebViewInstance*>(data)->reportExternalLink(uri.get(), "refused", {}, false);
}

void WebViewInstance::noteFrameResponse(const std::string& uri) {
    // Only the last few: each is taken by its download, which comes right after, or never.
    constexpr std::size_t kKept = 32;
    frameResponses_.push_back(uri);
    if (frameResponses_.size() > kKept) frameResponses_.pop_front();
}

bool WebViewInstance::takeFrameResponse(const std::string& uri) {
    for (auto it = frameResponses_.rbegin(); it != frameResponses_.rend(); ++it)
        if (*it == uri) {
            frameResponses_.erase(std::next(it).base());
            return true;
        }
    return false;
}

}  // namespace veltrin::webview
