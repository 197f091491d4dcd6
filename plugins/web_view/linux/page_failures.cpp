/*
 * Listens to three signals of one web view and passes on what matters as JSON events through three
 * sinks. A failed load is filtered by worthReporting, then classified by kindOf and sent with its
 * raw domain and code. The end of the web process and its changes of responsiveness go through
 * tellResponsive, which remembers the last state told. The handlers receive this object as a bare
 * pointer, so they must be disconnected before it goes.
 */
#include "web_view/linux/page_failures.h"

#include <string>

namespace veltrin::webview {

PageFailures::PageFailures(WebKitWebView* view, std::shared_ptr<EventSink> loadFailures,
                           std::shared_ptr<EventSink> processFailures, std::shared_ptr<EventSink> responsiveness)
    : view_(GObjectPtr<WebKitWebView>::retain(view)),
      loadFailures_(std::move(loadFailures)),
      processFailures_(std::move(processFailures)),
      responsiveness_(std::move(responsiveness)) {
    g_signal_connect(view, "load-failed", G_CALLBACK(&PageFailures::onLoadFailed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&PageFailures::onProcessTerminated), this);
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(&PageFailures::onResponsivenessChanged),
                     this);
}

// The reference held in view_ keeps the view alive up to here, so there is still an object to
// disconnect from.
PageFailures::~PageFailures() { g_signal_handlers_disconnect_by_data(view_.get(), this); }

// Each match needs both domain and code, because codes are numbered separately in each domain. A
// null error counts as nothing to report.
bool PageFailures::worthReporting(const GError* error) {
    if (!error) return false;
    return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
           !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
           !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) &&
           !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE) &&
           !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

// Reads the error without a null check: onLoadFailed calls it only after worthReporting has turned
// null away. The domain is tested before the code, so G_IO_ERROR_TIMED_OUT gives timeout, while an
// I/O code not listed, such as G_IO_ERROR_NOT_FOUND, leaves the switch and ends as other.
plugins::LoadFailureKind PageFailures::kindOf(const GError* error) {
    using Kind = plugins::LoadFailureKind;
    if (error->domain == G_RESOLVER_ERROR) return Kind::nameNotResolved;
    if (error->domain == G_TLS_ERROR) return Kind::certificate;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
                return Kind::connectionRefused;
            case G_IO_ERROR_TIMED_OUT:
                return Kind::timeout;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NOT_CONNECTED:
            case G_IO_ERROR_CONNECTION_CLOSED:
                return Kind::disconnected;
            default:
                break;
        }
    }
    return Kind::other;
}

gboolean PageFailures::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<PageFailures*>(data);
    // FALSE lets WebKit carry on with its own handling of the failure.
    if (!worthReporting(error)) return FALSE;
    // Null texts become empty ones, as a string cannot be built from a null pointer. The domain
    // goes out by name because a quark's number is assigned at run time and can differ between
    // runs.
    self->loadFailures_->success(Json{{"url", uri ? uri : ""},
                                      {"kind", plugins::wireName(kindOf(error))},
                                      {"message", error->message ? error->message : ""},
                                      {"domain", g_quark_to_string(error->domain)},
                                      {"code", error->code}});
    // The application shows its own error view; WebKit's error page would only flash under it.
    return TRUE;
}

void PageFailures::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<PageFailures*>(data);
    // Whatever ended it, the page that did not answer is gone; the next process starts afresh.
    self->tellResponsive(true);
    // Ending it by API is ours to ask for, not a failure.
    if (reason == WEBKIT_WEB_PROCESS_CRASHED)
        self->processFailures_->success(Json{{"reason", plugins::wireName(plugins::ProcessFailure::crashed)}});
    else if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
        self->processFailures_->success(Json{{"reason", plugins::wireName(plugins::ProcessFailure::memory)}});
}

void PageFailures::onResponsivenessChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    static_cast<PageFailures*>(data)->tellResponsive(webkit_web_view_get_is_web_process_responsive(view) != FALSE);
}

// After a hang has sent false, a crash sends true once, and a later notification of true sends
// nothing. A crash of a page that was answering sends nothing here either, as responsive_ starts
// out true.
void PageFailures::tellResponsive(bool responsive) {
    if (responsive == responsive_) return;
    responsive_ = responsive;
    responsiveness_->success(Json{{"responsive", responsive}});
}

}  // namespace veltrin::webview
