#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "engine/channels.h"
#include "engine/linux/glib_ptr.h"
#include "web_view/web_view_wire.h"

namespace veltrin::webview {

// Tells the application when the page itself is lost: the main frame could not be loaded (in
// place of WebKit's own error page; the application shows its own), or the web process ended;
// and when the web process stops answering for a while, and answers again.
class PageFailures {
public:
    PageFailures(WebKitWebView* view, std::shared_ptr<EventSink> loadFailures,
                 std::shared_ptr<EventSink> processFailures, std::shared_ptr<EventSink> responsiveness);
    ~PageFailures();
    PageFailures(const PageFailures&) = delete;
    PageFailures& operator=(const PageFailures&) = delete;

    // Whether a failed load is one the user should hear of: not a navigation that the user, the
    // page or a download cancelled.
    static bool worthReporting(const GError* error);
    // The portable kind of a failure (see the web view's channel).
    static plugins::LoadFailureKind kindOf(const GError* error);

private:
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static void onResponsivenessChanged(WebKitWebView* view, GParamSpec*, gpointer self);
    // Sends the change, if it is one.
    void tellResponsive(bool responsive);

    GObjectPtr<WebKitWebView> view_;
    std::shared_ptr<EventSink> loadFailures_, processFailures_, responsiveness_;
    bool responsive_ = true;
};

}  // namespace veltrin::webview
