#include "web_view/linux/web_view_instance.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "plugin_names.h"
#include "web_view/linux/page_bytes.h"
#include "web_view/linux/page_messaging.h"
#include "web_view/linux/web_context.h"

namespace events = veltrin::plugins::web_view_events;

namespace veltrin::webview {

namespace {

// A script string's length in UTF-16 units, read without copying the string out.
// A text taken out of the script engine as UTF-8 bytes: it may hold U+0000, which a C string
// would end at. None when the engine gives nothing.
PostedMessages::Text textOf(JSCValue* text) {
    GBytes* bytes = jsc_value_to_string_as_bytes(text);
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return {std::shared_ptr<const char>(data ? data : "", [bytes](const char*) { g_bytes_unref(bytes); }), size};
}

double unitsOf(JSCValue* text) {
    GObjectPtr<JSCValue> length = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(text, "length"));
    return length && jsc_value_is_number(length.get()) ? jsc_value_to_double(length.get()) : 0;
}

void addScript(WebKitUserContentManager* manager, const char* source, const char* world) {
    CHandle<WebKitUserScript, webkit_user_script_unref> script(
        world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

// A pop-up the policy allows opens in a window of its own, which closes when its page asks.
GtkWidget* openPopupWindow(WebKitWebView* parent) {
    GtkWidget* popup = webkit_web_view_new_with_related_view(parent);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), popup);
    g_signal_connect_swapped(popup, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
    g_signal_connect_swapped(popup, "close", G_CALLBACK(gtk_widget_destroy), window);
    return popup;
}

// The key under which a WebKit view names the instance that shows it.
constexpr const char* kInstanceKey = "veltrin-web-view-instance";

#ifdef VELTRIN_TEST_HOOKS
// Test builds only: VELTRIN_TEST_FAIL_WEB_VIEW_INITS=<n> makes the first n initialisations of
// the process fail, as when the web view cannot start.
bool failInitializationForTests() {
    static int remaining = [] {
        const char* value = std::getenv("VELTRIN_TEST_FAIL_WEB_VIEW_INITS");
        return value ? std::atoi(value) : 0;
    }();
    if (remaining <= 0) return false;
    --remaining;
    return true;
}
// VELTRIN_TEST_PAGE_BYTES_UNAVAILABLE set: the scheme that carries pages' bytes answers as if it
// could not read them, so pages send their bytes as script messages (read at each request).
bool pageBytesUnavailableForTests() { return std::getenv("VELTRIN_TEST_PAGE_BYTES_UNAVAILABLE") != nullptr; }
#else
bool failInitializationForTests() { return false; }
bool pageBytesUnavailableForTests() { return false; }
#endif

Failure initializeFailed(const std::string& why) { return {"initialize-failed", why}; }

}  // namespace

WebViewInstance::WebViewInstance(int id, PluginRegistrar& registrar, DownloadBroker& downloads)
    : id_(id),
      registrar_(registrar),
      downloads_(downloads),
      messages_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kMessages))),
      loadingStates_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kLoadingState))),
      postedMessages_(messages_),
      pageBytesReads_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

WebViewInstance::~WebViewInstance() {
    g_cancellable_cancel(pageBytesReads_.get());
    uploadKeys_.abandon(503);
    if (closeTimer_) g_source_remove(closeTimer_);
    if (content_) {
        g_signal_handlers_disconnect_by_data(content_.get(), this);
        webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), kMessageHandler,
                                                                               kIsolatedWorld);
    }
    controls_.reset();
    failures_.reset();
    pageFind_.reset();
    selection_.reset();
    permissions_.reset();
    if (view_) {
        g_object_set_data(G_OBJECT(view_.get()), kInstanceKey, nullptr);
        g_signal_handlers_disconnect_by_data(view_.get(), this);
        registrar_.platformViews().removePlatformView(id_);
        // Ends the page (and lets its web process go) now, not whenever the last reference goes.
        gtk_widget_destroy(GTK_WIDGET(view_.get()));
    }
}

WebViewInstance* WebViewInstance::of(WebKitWebView* view) {
    return view ? static_cast<WebViewInstance*>(g_object_get_data(G_OBJECT(view), kInstanceKey)) : nullptr;
}

void WebViewInstance::initialize(Done done) {
    if (view_) return done({});
    if (failInitializationForTests())
        return done(initializeFailed("The web view could not be created: WebKitGTK did not start (test failure knob)"));
    content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // With a reply: the page learns when its message was taken, so a long download waits for the
    // application instead of piling its pieces up in the application's main loop.
    g_signal_connect(content_.get(), (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                     G_CALLBACK(&WebViewInstance::onScriptMessage), this);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kMessageHandler,
                                                                                kIsolatedWorld)) {
        content_.reset();
        return done(initializeFailed("The web view's message channel could not be set up"));
    }
    addScript(content_.get(), isolatedWorldScript(), kIsolatedWorld);
    addScript(content_.get(), pageWorldScript(), nullptr);
    watchRefusedLinks();
    watchActivations();

    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(),
                                                "user-content-manager", content_.get(), nullptr));
    if (!widget) {
        content_.reset();
        return done(initializeFailed("The web view could not be created"));
    }
    view_ = GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
    g_object_set_data(G_OBJECT(widget), kInstanceKey, this);
    g_signal_connect(widget, "load-changed", G_CALLBACK(&WebViewInstance::onLoadChanged), this);
    g_signal_connect(widget, "load-failed", G_CALLBACK(&WebViewInstance::onLoadFailed), this);
    g_signal_connect(widget, "create", G_CALLBACK(&WebViewInstance::onCreate), this);
    g_signal_connect(widget, "decide-policy", G_CALLBACK(&WebViewInstance::onDecidePolicy), this);
    g_signal_connect(widget, "context-menu", G_CALLBACK(&WebViewInstance::onContextMenu), this);
    g_signal_connect(widget, "close", G_CALLBACK(&WebViewInstance::onClose), this);
    g_signal_connect(widget, "script-dialog", G_CALLBACK(&WebViewInstance::onScriptDialog), this);
    // After onLoadFailed, which must see every failure first.
    auto& registry = registrar_.registry();
    controls_ = std::make_unique<PageControls>(
        view_.get(), registry.eventSink(veltrin::plugins::webViewEventChannel(id_, events::kShortcutKeys)));
    failures_ = std::make_unique<PageFailures>(
        view_.get(), registry.eventSink(veltrin::plugins::webViewEventChannel(id_, events::kLoadFailed)),
        registry.eventSink(veltrin::plugins::webViewEventChannel(id_, events::kProcessFailed)),
        registry.eventSink(veltrin::plugins::webViewEventChannel(id_, events::kResponsiveness)));
    pageFind_ = std::make_unique<PageFind>(
        view_.get(), registry.eventSink(veltrin::plugins::webViewEventChannel(id_, events::kFindResults)));
    selection_ = std::make_unique<PageSelection>(view_.get());
    permissions_ = std::make_unique<PermissionRequests>(
        view_.get(), registry.eventSink(veltrin::plugins::webViewEventChannel(id_, events::kPermissionRequests)),
        senders_);
    registrar_.platformViews().addPlatformView(id_, widget);
    done({});
}

void WebViewInstance::setBackgroundColor(std::uint32_t argb) {
    if (!view_) return;
    GdkRGBA color{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                  ((argb >> 24) & 0xFF) / 255.0};
    webkit_web_view_set_background_color(view_.get(), &color);
}

void WebViewInstance::addDocumentCreatedScript(const std::string& script, Done done) {
    if (content_) addScript(content_.get(), script.c_str(), nullptr);
    done({});
}

Status WebViewInstance::loadUrl(const std::string& url) {
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return Failure{"load-failed", "Invalid URL: " + url};
    webkit_web_view_load_uri(view_.get(), url.c_str());
    return {};
}

Status WebViewInstance::setZoomFactor(double factor) {
    controls_->setZoomFactor(factor);
    return {};
}

void WebViewInstance::setShortcutKeys(std::vector<ShortcutChord> chords, Done done) {
    controls_->setShortcutKeys(std::move(chords));
    done({});
}

Status WebViewInstance::setDevToolsEnabled(bool enabled) {
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_.get()), enabled ? TRUE : FALSE);
    return {};
}

void WebViewInstance::goBack() {
    if (view_ && webkit_web_view_can_go_back(view_.get())) webkit_web_view_go_back(view_.get());
}

void WebViewInstance::reload() {
    if (!view_) return;
    // A process stuck in a script would take the reload only once the script ends, if ever:
    // the page starts again in a new one (ending a process this way is not reported as a failure).
    if (!webkit_web_view_get_is_web_process_responsive(view_.get())) webkit_web_view_terminate_web_process(view_.get());
    webkit_web_view_reload(view_.get());
}

namespace {
// How long a page may take to answer whether it lets the window close, when it asks nobody.
constexpr guint kCloseAnswerMilliseconds = 3000;
}  // namespace

void WebViewInstance::tryClose() {
    if (!view_) return allowClose();
    closeAsked_ = true;
    if (closeTimer_) g_source_remove(closeTimer_);
    closeTimer_ = g_timeout_add(
        kCloseAnswerMilliseconds,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<WebViewInstance*>(data);
            self->closeTimer_ = 0;
            // Neither an answer nor a question: the page is stuck, and must not keep the window.
            if (self->closeAsked_) self->allowClose();
            return G_SOURCE_REMOVE;
        },
        this);
    webkit_web_view_try_close(view_.get());
}

void WebViewInstance::allowClose() {
    closeAsked_ = false;
    if (closeTimer_) {
        g_source_remove(closeTimer_);
        closeTimer_ = 0;
    }
    registrar_.registry().eventSink(veltrin::plugins::webViewEventChannel(id_, events::kCloseAllowed))->success(Json());
}

void WebViewInstance::onClose(WebKitWebView*, gpointer data) {
    // Only the answer to our own question closes anything: a page's window.close() does not.
    auto* self = static_cast<WebViewInstance*>(data);
    if (self->closeAsked_) self->allowClose();
}

gboolean WebViewInstance::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<WebViewInstance*>(data);
    // The page asks the user whether to leave: the user answers, however long that takes.
    if (self->closeAsked_ &&
        webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM &&
        self->closeTimer_) {
        g_source_remove(self->closeTimer_);
        self->closeTimer_ = 0;
    }
    return FALSE;  // WebKit shows the dialog itself
}

gboolean WebViewInstance::onScriptMessage(WebKitUserContentManager*, JSCValue* posted, WebKitScriptMessageReply* reply,
                                          gpointer data) {
    auto* self = static_cast<WebViewInstance*>(data);
    takeScriptMessage(posted, self->postedMessages_, self->senders_, self->uploadKeys_);
    // Once taken (its text copied out), the message is answered: the page's next one may come.
    if (JSCContext* context = posted ? jsc_value_get_context(posted) : nullptr) {
        GObjectPtr<JSCValue> taken = GObjectPtr<JSCValue>::adopt(jsc_value_new_undefined(context));
        webkit_script_message_reply_return_value(reply, taken.get());
    } else {
        webkit_script_message_reply_return_error_message(reply, "The message could not be taken");
    }
    return TRUE;
}

void WebViewInstance::takeScriptMessage(JSCValue* posted, PostedMessages& messages, const MessageSenders& senders,
                                        UploadKeys& uploads) {
    if (!posted || !jsc_value_is_object(posted)) return;
    using Property = GObjectPtr<JSCValue>;
    Property json = Property::adopt(jsc_value_object_get_property(posted, kPostedJson));
    Property origin = Property::adopt(jsc_value_object_get_property(posted, kPostedOrigin));
    if (!json || !origin || !jsc_value_is_string(json.get()) || !jsc_value_is_string(origin.get())) return;
    std::unique_ptr<char, decltype(&g_free)> originText(jsc_value_to_string(origin.get()), &g_free);
    if (!originText) return;
    // The isolated world's stamp first: a sender the application does not take messages from is
    // refused before anything of its message is copied out.
    if (!senders.taken(originText.get())) {
        messages.refuse(plugins::web_view_events::kUntrustedSender, originText.get());
        return;
    }
    // The bytes of an upload that got no answer: dropped when the upload was taken after all.
    Property key = Property::adopt(jsc_value_object_get_property(posted, kPostedKey));
    if (key && jsc_value_is_string(key.get())) {
        std::unique_ptr<char, decltype(&g_free)> keyText(jsc_value_to_string(key.get()), &g_free);
        if (keyText && UploadKeys::wellFormed(keyText.get()) && !uploads.takeOnce(keyText.get())) return;
    }
    // Measured before anything is copied out: a message far larger than any the bridge sends is
    // refused unread, whoever sent it.
    Property content = Property::adopt(jsc_value_object_get_property(posted, kPostedContent));
    const bool hasContent = content && jsc_value_is_string(content.get());
    Property bytes = Property::adopt(jsc_value_object_get_property(posted, kPostedBytes));
    const bool hasBytes = bytes && jsc_value_is_string(bytes.get());
    if (unitsOf(json.get()) + (hasContent ? unitsOf(content.get()) : 0) + (hasBytes ? unitsOf(bytes.get()) : 0) >
        kMaxMessageUnits) {
        messages.refuse(plugins::web_view_events::kMessageTooLarge, originText.get());
        return;
    }
    // The text is taken out of the script engine once; it is parsed on a worker.
    std::shared_ptr<const char> jsonText(jsc_value_to_string(json.get()), &g_free);
    Property url = Property::adopt(jsc_value_object_get_property(posted, kPostedUrl));
    std::unique_ptr<char, decltype(&g_free)> urlText(
        url && jsc_value_is_string(url.get()) ? jsc_value_to_string(url.get()) : nullptr, &g_free);
    if (!jsonText) return;
    PostedMessages::Text aside, byteText;
    if (hasContent && !(aside = textOf(content.get())).text) return;
    if (hasBytes && !(byteText = textOf(bytes.get())).text) return;
    const std::size_t length = std::strlen(jsonText.get());
    messages.add({std::move(jsonText), length}, std::move(aside), originText.get(), urlText ? urlText.get() : "",
                 std::move(byteText));
}

void WebViewInstance::onPageBytes(WebKitURISchemeRequest* request) {
    WebViewInstance* self = of(webkit_uri_scheme_request_get_web_view(request));
    // From a view of no instance of its own (a pop-up's window, which shares its opener's
    // message handler): its page sends the bytes as script messages instead, as it always did.
    if (!self) return answerPageBytes(request, 503, pageBytesSender(request));
    self->takePageBytes(request);
}

void WebViewInstance::takePageBytes(WebKitURISchemeRequest* request) {
    namespace events = plugins::web_view_events;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::strcmp(method, "POST") != 0) return answerPageBytes(request, 405, std::nullopt);
    const std::optional<std::string> origin = pageBytesSender(request);
    if (!origin) {
        // A POST that names no sender is not ours; it is refused as an opaque sender would be.
        postedMessages_.refuse(events::kUntrustedSender, "null");
        return answerPageBytes(request, 403, std::nullopt);
    }
    // As for a script message: a sender the application does not take messages from is refused
    // before anything of its request is copied out, and so is a body far too large.
    if (!senders_.taken(*origin)) {
        postedMessages_.refuse(events::kUntrustedSender, *origin);
        return answerPageBytes(request, 403, origin);
    }
    if (pageBytesUnavailableForTests()) return answerPageBytes(request, 503, origin);
    // An upload asked again (its answer was lost) is taken once: answered at once when it was
    // taken, and as the first when that one is still being read.
    std::string key = pageBytesKey(request);
    if (!UploadKeys::wellFormed(key)) key.clear();
    if (!key.empty()) {
        switch (uploadKeys_.state(key)) {
            case UploadKeys::State::taken:
                return answerPageBytes(request, 200, origin);
            case UploadKeys::State::reading:
                return uploadKeys_.wait(key,
                                        [held = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(
                                             GObjectPtr<WebKitURISchemeRequest>::retain(request)),
                                         origin](unsigned status) { answerPageBytes(held->get(), status, origin); });
            case UploadKeys::State::unknown:
                uploadKeys_.reading(key);
                break;
        }
    }
    readPageBytes(request, static_cast<std::size_t>(kMaxMessageUnits), pageBytesReads_.get(),
                  [this, key, sender = *origin](WebKitURISchemeRequest* request, PageBytes read) {
                      unsigned status = 200;
                      switch (read.outcome) {
                          case PageBytes::Outcome::tooLarge:
                              postedMessages_.refuse(events::kMessageTooLarge, sender);
                              status = 413;
                              break;
                          case PageBytes::Outcome::unreadable:
                              status = 503;
                              break;
                          case PageBytes::Outcome::read: {
                              const std::size_t length = read.json.size();
                              auto json = std::make_shared<std::string>(std::move(read.json));
                              postedMessages_.addWithBytes({std::shared_ptr<const char>(json, json->c_str()), length},
                                                           std::move(read.bytes), sender, std::move(read.url));
                              break;
                          }
                      }
                      // Answered once in the queue: what the page posts next comes after it.
                      if (!key.empty()) uploadKeys_.ended(key, status == 200, status);
                      answerPageBytes(request, status, sender);
                  });
}

void WebViewInstance::sendLoadingState(plugins::LoadingState state) {
    loadingStates_->success(plugins::wireName(state));
}

void WebViewInstance::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebViewInstance*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        self->navigationCancelled_ = false;
        self->sendLoadingState(plugins::LoadingState::loading);
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        self->sendLoadingState(plugins::LoadingState::committed);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // A navigation that ended without a page (stopped, or turned into a download) leaves
        // the view as it was.
        self->sendLoadingState(self->navigationCancelled_ ? plugins::LoadingState::none
                                                          : plugins::LoadingState::navigationCompleted);
    }
}

gboolean WebViewInstance::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    auto* self = static_cast<WebViewInstance*>(data);
    // No failed navigation brings a page: a cancelled one leaves the view as it was, and for the
    // others the application shows its own error view in place of WebKit's error page.
    self->navigationCancelled_ = true;
    return FALSE;
}

GtkWidget* WebViewInstance::onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto* self = static_cast<WebViewInstance*>(data);
    if (!self->mayNavigate(action)) return nullptr;
    switch (self->popupPolicy_) {
        case PopupPolicy::deny:
            self->reportNewWindow(action);
            return nullptr;
        case PopupPolicy::sameWindow: {
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
            if (uri && *uri) webkit_web_view_load_uri(view, uri);
            return nullptr;
        }
        case PopupPolicy::allow:
            break;
    }
    return openPopupWindow(view);
}

}  // namespace veltrin::webview
