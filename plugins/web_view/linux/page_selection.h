#pragma once

#include <webkit2/webkit2.h>

#include <map>

#include "engine/linux/glib_ptr.h"
#include "web_view/web_view_backend.h"

namespace veltrin::webview {

// What the page has selected, read by a script in the web view's own isolated world (the page's
// script cannot stand in for the selection there). A read still under way when this goes is
// answered with a failure then, and its late answer is dropped.
class PageSelection {
public:
    explicit PageSelection(WebKitWebView* view);
    ~PageSelection();
    PageSelection(const PageSelection&) = delete;
    PageSelection& operator=(const PageSelection&) = delete;

    void read(WebViewBackend::TextDone done);

private:
    static void onEvaluated(GObject* view, GAsyncResult* result, gpointer query);
    void answer(int id, Result<std::string> text);

    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<GCancellable> cancellable_;
    std::map<int, WebViewBackend::TextDone> pending_;
    int nextId_ = 1;
};

}  // namespace veltrin::webview
