/*
 * Searches the text of a WebView2 page and reports the match count and the active match through
 * reports_. attach takes the runtime's find object and listens to its two change events; find
 * starts a search under a number from reports_. Completed starts, change events and moves that
 * change nothing then meet in tell, which reads both counts afresh. Before a successful attach and
 * after detach, find answers with a failure and findNext with false.
 */
#include "web_view/windows/web_view2_find.h"

#include <cstdio>

#include "web_view/windows/com_callback.h"
#include "web_view/windows/web_view2_texts.h"

namespace veltrin::webview {

namespace {

Failure cannotFind() { return {"not-implemented", "This WebView2 runtime cannot find in the page"}; }

}  // namespace

WebView2Find::WebView2Find(std::shared_ptr<EventSink> results)
    : reports_(std::move(results)), self_(std::make_shared<WebView2Find*>(this)) {}

// The pointer is nulled first, so a callback that still arrives while the handlers are being
// removed sees no instance and returns.
WebView2Find::~WebView2Find() {
    *self_ = nullptr;
    subscriptions_.clear();
}

void WebView2Find::attach(ICoreWebView2* webView, ICoreWebView2Environment* environment) {
    // Both newer interfaces are needed: one gives the find object, the other makes its options.
    // The members are set only once all of it is there, so find_ and environment_ are held
    // together or not at all.
    auto webView28 = ComPtr<ICoreWebView2>::retain(webView).query<ICoreWebView2_28>(IID_ICoreWebView2_28);
    auto environment15 = ComPtr<ICoreWebView2Environment>::retain(environment)
                             .query<ICoreWebView2Environment15>(IID_ICoreWebView2Environment15);
    ComPtr<ICoreWebView2Find> find;
    if (!webView28 || !environment15 || FAILED(webView28->get_Find(find.put())) || !find) return;
    find_ = std::move(find);
    environment_ = std::move(environment15);
    std::weak_ptr<WebView2Find*> weak = self_;
    // One callable serves both events, since it ignores their arguments and tell reads the counts
    // itself.
    auto onChange = [weak](ICoreWebView2Find*, IUnknown*) {
        if (auto alive = weak.lock(); alive && *alive) (*alive)->changed();
        return S_OK;
    };
    subscriptions_.push_back(EventRevoker::subscribe(
        find_, &ICoreWebView2Find::add_MatchCountChanged, &ICoreWebView2Find::remove_MatchCountChanged,
        makeHandler<ICoreWebView2FindMatchCountChangedEventHandler>(IID_ICoreWebView2FindMatchCountChangedEventHandler,
                                                                    onChange)));
    subscriptions_.push_back(EventRevoker::subscribe(
        find_, &ICoreWebView2Find::add_ActiveMatchIndexChanged, &ICoreWebView2Find::remove_ActiveMatchIndexChanged,
        makeHandler<ICoreWebView2FindActiveMatchIndexChangedEventHandler>(
            IID_ICoreWebView2FindActiveMatchIndexChangedEventHandler, onChange)));
}

void WebView2Find::detach() {
    subscriptions_.clear();
    find_.reset();
    environment_.reset();
    reports_.stop();
}

Status WebView2Find::find(const std::string& text, bool caseSensitive) {
    if (!find_ || !environment_) return cannotFind();
    ComPtr<ICoreWebView2FindOptions> options;
    if (FAILED(environment_->CreateFindOptions(options.put())) || !options) return cannotFind();
    options->put_FindTerm(widen(text).c_str());
    options->put_IsCaseSensitive(caseSensitive ? TRUE : FALSE);
    options->put_ShouldHighlightAllMatches(TRUE);
    // The application's find bar is the only one.
    options->put_SuppressDefaultFindDialog(TRUE);
    // The number is taken before Start so that the handler can carry it, and the flags are cleared
    // so that changes are ignored until this search's own start completes.
    const unsigned search = reports_.start(text);
    startCompleted_ = false;
    movePending_ = false;
    std::weak_ptr<WebView2Find*> weak = self_;
    auto handler = makeHandler<ICoreWebView2FindStartCompletedHandler>(
        IID_ICoreWebView2FindStartCompletedHandler, [weak, search](HRESULT result) {
            if (auto alive = weak.lock(); alive && *alive) (*alive)->started(search, result);
            return S_OK;
        });
    // The runtime ends the search before (if any) itself.
    const HRESULT starting = find_->Start(options.get(), handler.get());
    if (FAILED(starting)) {
        reports_.stop();
        char code[16];
        // E_FAIL, for example, reads 0x80004005: ten characters and the terminator, which fit the
        // buffer.
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(starting));
        return Failure{"find-failed", std::string("The web view could not search the page (error ") + code + ")"};
    }
    return {};
}

void WebView2Find::started(unsigned search, HRESULT result) {
    // A start that completes after its search was replaced or ended tells nothing.
    if (search != reports_.current()) return;
    startCompleted_ = true;
    // A failed start is told as no matches, so the application still gets a result.
    if (FAILED(result)) return reports_.tell(search, 0, 0, true);
    tell(true);
}

bool WebView2Find::findNext(bool forward) {
    if (!reports_.active() || !find_) return false;
    // Set before the move, so that a change event it raises is told as the answer to it.
    movePending_ = true;
    if (forward)
        find_->FindNext();
    else
        find_->FindPrevious();
    // With one match or none the active one stays: the runtime has no change to tell.
    if (startCompleted_ && reports_.last() && reports_.last()->matches <= 1) tell(true);
    return true;
}

void WebView2Find::stop() {
    if (!reports_.active()) return;
    reports_.stop();
    startCompleted_ = false;
    movePending_ = false;
    if (find_) find_->Stop();
}

void WebView2Find::changed() {
    if (!reports_.active() || !startCompleted_) return;
    tell(movePending_);
}

void WebView2Find::tell(bool repeat) {
    INT32 matches = 0, active = -1;
    if (FAILED(find_->get_MatchCount(&matches)) || matches < 0) matches = 0;
    // The runtime counts from 1, with -1 for no active match.
    if (FAILED(find_->get_ActiveMatchIndex(&active)) || active < 1) active = 0;
    // One move is answered once: if both the count and the index change after it, the first event
    // is told with repeat true, the second with false.
    movePending_ = false;
    reports_.tell(reports_.current(), matches, active, repeat);
}

}  // namespace veltrin::webview
