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
#include "web_view/linux/page_find.h"
#include "web_view/linux/page_selection.h"
#include "web_view/linux/permission_requests.h"
#include "web_view/linux/web_view_downloads.h"
#include "web_view/popup_policy.h"
#include "web_view/posted_messages.h"
#include "web_view/upload_keys.h"
#include "web_view/web_view_backend.h"

namespace veltrin::webview {

// One embedded WebKitWebView and what the application set on it. The native view exists from
// initialize until the instance goes; the engine's view holds it as platform view `id`.
class WebViewInstance final : public WebViewBackend {
public:
    // `downloads`: the plug-in's, which outlive its views.
    WebViewInstance(int id, PluginRegistrar& registrar, DownloadBroker& downloads);
    ~WebViewInstance() override;
    WebViewInstance(const WebViewInstance&) = delete;
    WebViewInstance& operator=(const WebViewInstance&) = delete;

    // The instance showing this WebKit view, or null (a pop-up's own window, a view gone).
    static WebViewInstance* of(WebKitWebView* view);

    void initialize(Done done) override;
    bool initialized() const override { return static_cast<bool>(view_); }
    int id() const { return id_; }
    WebKitWebView* nativeView() const { return view_.get(); }

    void setBackgroundColor(std::uint32_t argb) override;
    void setPopupPolicy(PopupPolicy policy) override { popupPolicy_ = policy; }
    void setTrustedOrigins(const std::vector<std::string>& origins) override { senders_.set(origins); }
    // Runs in every frame's documents from their creation on, after the earlier ones.
    void addDocumentCreatedScript(const std::string& script, Done done) override;
    Status loadUrl(const std::string& url) override;
    void goBack() override;
    void reload() override;
    // Asks the page whether it may go (its beforeunload handler, which may ask the user): when it
    // lets go, close_allowed follows; when the user stays, nothing. A page that does not answer
    // in a few seconds, and shows no question, is let go as well.
    void tryClose() override;
    Status setZoomFactor(double factor) override;
    void print() override { controls_->print(); }
    void setShortcutKeys(std::vector<ShortcutChord> chords, Done done) override;
    Status setDevToolsEnabled(bool enabled) override;
    Status find(const std::string& text, bool caseSensitive) override {
        pageFind_->find(text, caseSensitive);
        return {};
    }
    bool findNext(bool forward) override { return pageFind_->findNext(forward); }
    void stopFind() override { pageFind_->stop(); }
    void selectedText(TextDone done) override { selection_->read(std::move(done)); }
    void answerPermission(int requestId, bool allow) override { permissions_->answer(requestId, allow); }
    void setPermissionStates(const PermissionStates& states) override { permissions_->setStates(states); }
    bool setDownloadDestination(int downloadId, const std::string& path) override {
        return downloads_.setDestination(id_, downloadId, path);
    }
    bool cancelDownload(int downloadId) override { return downloads_.cancel(id_, downloadId); }

    // A page's request to the scheme that carries its bytes (page_messaging.h): taken as a
    // script message of the view it came from would be.
    static void onPageBytes(WebKitURISchemeRequest* request);

    // Whether a download of this address began as a frame's response (not the main frame's);
    // each noted response is taken once.
    bool takeFrameResponse(const std::string& uri);

private:
    static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* posted, WebKitScriptMessageReply* reply,
                                    gpointer self);
    static void takeScriptMessage(JSCValue* posted, PostedMessages& messages, const MessageSenders& senders,
                                  UploadKeys& uploads);
    void takePageBytes(WebKitURISchemeRequest* request);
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

    void sendLoadingState(plugins::LoadingState state);

    int id_;
    PluginRegistrar& registrar_;
    DownloadBroker& downloads_;
    std::shared_ptr<EventSink> messages_, loadingStates_;
    PostedMessages postedMessages_;
    MessageSenders senders_;
    // Cancelled when the view goes: bodies of pages' requests still being read.
    GObjectPtr<GCancellable> pageBytesReads_;
    UploadKeys uploadKeys_;
    GObjectPtr<WebKitUserContentManager> content_;
    GObjectPtr<WebKitWebView> view_;
    std::unique_ptr<PageControls> controls_;
    std::unique_ptr<PageFailures> failures_;
    std::unique_ptr<PageFind> pageFind_;
    std::unique_ptr<PageSelection> selection_;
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
