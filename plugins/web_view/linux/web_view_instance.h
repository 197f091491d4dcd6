#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/channels.h"
#include "engine/linux/glib_ptr.h"
#include "engine/plugin_registrar.h"
#include "web_view/linux/page_controls.h"
#include "web_view/linux/page_failures.h"
#include "web_view/linux/permission_requests.h"
#include "web_view/popup_policy.h"
#include "web_view/posted_messages.h"

namespace veltrin::webview {

// One embedded WebKitWebView and what the application set on it. The native view exists from
// initialize until the instance goes; the engine's view holds it as platform view `id`.
class WebViewInstance {
public:
    WebViewInstance(int id, PluginRegistrar& registrar);
    ~WebViewInstance();
    WebViewInstance(const WebViewInstance&) = delete;
    WebViewInstance& operator=(const WebViewInstance&) = delete;

    // Makes the native view; false with the reason when it cannot be made.
    bool initialize(std::string* error);
    bool initialized() const { return static_cast<bool>(view_); }
    int id() const { return id_; }
    WebKitWebView* nativeView() const { return view_.get(); }

    void setBackgroundColor(std::uint32_t argb);
    void setPopupPolicy(PopupPolicy policy) { popupPolicy_ = policy; }
    // Only these origins' documents' messages are read; others are refused unread.
    void setTrustedOrigins(const Json& origins) { senders_.set(origins); }
    // Runs in every frame's documents from their creation on, after the earlier ones.
    void addDocumentCreatedScript(const std::string& script);
    // False with the reason when the address is no URL.
    bool loadUrl(const std::string& url, std::string* error);
    void goBack();
    void reload();
    // Asks the page whether it may go (its beforeunload handler, which may ask the user): when it
    // lets go, close_allowed follows; when the user stays, nothing. A page that does not answer
    // in a few seconds, and shows no question, is let go as well.
    void tryClose();
    // Whether a download of this address began as a frame's response (not the main frame's);
    // each noted response is taken once.
    bool takeFrameResponse(const std::string& uri);
    // Shortcut keys, zoom and printing (null before initialize).
    PageControls* controls() const { return controls_.get(); }
    // What pages ask the user for (null before initialize).
    PermissionRequests* permissions() const { return permissions_.get(); }

private:
    static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* posted, WebKitScriptMessageReply* reply,
                                    gpointer self);
    static void takeScriptMessage(JSCValue* posted, PostedMessages& messages, const MessageSenders& senders);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self);
    static void onClose(WebKitWebView*, gpointer self);
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
    void allowClose();
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
    // Navigations to addresses the web view does not show (web_view_navigation.cpp).
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
    // False, after reporting the address to the application, when the action must not go ahead.
    bool mayNavigate(WebKitNavigationAction* action);
    // Links to local files, which WebKit stops without asking (web_view_navigation.cpp).
    void watchRefusedLinks();
    static void onRefusedLink(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    // A person's clicks and keys, each with the origin of the document it was in.
    void watchActivations();
    static void onActivation(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    void reportExternalLink(const char* uri, const char* target, const std::string& origin, bool userGesture);
    // A new window the policy keeps shut, for the application to offer in its place.
    void reportNewWindow(WebKitNavigationAction* action);
    // The context menu's entries our one window cannot carry out (new windows) go.
    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer self);
    void noteFrameResponse(const std::string& uri);

    void sendLoadingState(const char* state);

    int id_;
    PluginRegistrar& registrar_;
    std::shared_ptr<EventSink> messages_, loadingStates_;
    PostedMessages postedMessages_;
    MessageSenders senders_;
    GObjectPtr<WebKitUserContentManager> content_;
    GObjectPtr<WebKitWebView> view_;
    std::unique_ptr<PageControls> controls_;
    std::unique_ptr<PageFailures> failures_;
    std::unique_ptr<PermissionRequests> permissions_;
    PopupPolicy popupPolicy_ = PopupPolicy::allow;
    bool navigationCancelled_ = false;
    // The last click or key of a person: in a document of which origin, when (monotonic
    // microseconds), and whether a link to another program was reported for it already.
    struct Activation {
        std::string origin;
        gint64 at = 0;
        bool used = false;
    };
    std::optional<Activation> activation_;
    // A tryClose waits for the page's answer; the timer lets an unresponsive page go.
    bool closeAsked_ = false;
    guint closeTimer_ = 0;
    // Addresses of frames' responses that may become downloads, newest last.
    std::deque<std::string> frameResponses_;
};

}  // namespace veltrin::webview
