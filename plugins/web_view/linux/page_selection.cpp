/*
 * Reads the page's selected text by evaluating a script asynchronously and hands the result to a
 * callback. Each read parks its callback in a map under a fresh id, and the completion finds it
 * again by that id. Destruction cancels the shared cancellable and fails what is parked, so a
 * completion has to check the cancellable before it touches the owner.
 */
#include "web_view/linux/page_selection.h"

#include <memory>
#include <string>
#include <utility>

#include "web_view/linux/page_messaging.h"

namespace veltrin::webview {

namespace {

// One read in flight: the cancellable tells a late answer that its selection reader is gone.
struct Query {
    // Dangles once the reader is destroyed, so it may be followed only after the cancellable
    // proves not cancelled.
    PageSelection* owner;
    GObjectPtr<GCancellable> cancellable;
    int id;
};

constexpr const char* kReadSelection = "String(window.getSelection ? window.getSelection() : '')";

}  // namespace

PageSelection::PageSelection(WebKitWebView* view)
    : view_(GObjectPtr<WebKitWebView>::retain(view)),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}

PageSelection::~PageSelection() {
    g_cancellable_cancel(cancellable_.get());
    // Emptied before the callbacks run, so one that reaches back into this object cannot disturb
    // the loop.
    auto pending = std::move(pending_);
    for (auto& [id, done] : pending) done(Failure{"web-view-gone", "The web view is gone"});
}

void PageSelection::read(WebViewBackend::TextDone done) {
    const int id = nextId_++;
    pending_.emplace(id, std::move(done));
    // Holds its own reference to the cancellable, which must outlive this object; onEvaluated
    // takes over the query and deletes it.
    auto* query = new Query{this, GObjectPtr<GCancellable>::retain(cancellable_.get()), id};
    webkit_web_view_evaluate_javascript(view_.get(), kReadSelection, -1, kIsolatedWorld, nullptr, cancellable_.get(),
                                        &PageSelection::onEvaluated, query);
}

void PageSelection::onEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Query> query(static_cast<Query*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    // Checked even when a value arrived, since the owner may have gone between the script's end
    // and this call.
    const bool gone = g_cancellable_is_cancelled(query->cancellable.get());
    if (gone) {
        if (error) g_error_free(error);
        if (value) g_object_unref(value);
        return;
    }
    if (!value) {
        // Copied before the error that owns the text is freed.
        std::string message = error && error->message ? error->message : "The page did not answer";
        if (error) g_error_free(error);
        query->owner->answer(query->id, Failure{"script-failed", message});
        return;
    }
    std::string text;
    // A result that is not a string is answered as an empty selection, not as a failure.
    if (jsc_value_is_string(value)) {
        gchar* utf8 = jsc_value_to_string(value);
        text = utf8 ? utf8 : "";
        g_free(utf8);
    }
    g_object_unref(value);
    query->owner->answer(query->id, std::move(text));
}

void PageSelection::answer(int id, Result<std::string> text) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    auto done = std::move(it->second);
    // Erased before the call, so an id is answered at most once and the callback may start another
    // read; no member is used after it.
    pending_.erase(it);
    done(std::move(text));
}

}  // namespace veltrin::webview
