#include "web_view/linux/page_find.h"

namespace veltrin::webview {

namespace {
// WebKit counts (and highlights) up to this many matches; a page with more reports this many.
constexpr guint kMaxMatches = 1000;
}  // namespace

PageFind::PageFind(WebKitWebView* view, std::shared_ptr<EventSink> results)
    : view_(GObjectPtr<WebKitWebView>::retain(view)),
      controller_(webkit_web_view_get_find_controller(view)),
      reports_(std::move(results)) {
    g_signal_connect(controller_, "found-text", G_CALLBACK(&PageFind::onFound), this);
    g_signal_connect(controller_, "failed-to-find-text", G_CALLBACK(&PageFind::onFailed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&PageFind::onProcessTerminated), this);
}

PageFind::~PageFind() {
    g_signal_handlers_disconnect_by_data(controller_, this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

int PageFind::moved(int active, int matches, int step) {
    if (matches <= 0) return 0;
    if (active <= 0 || active > matches) return step >= 0 ? 1 : matches;
    return (active - 1 + step % matches + matches) % matches + 1;
}

void PageFind::find(const std::string& text, bool caseSensitive) {
    const unsigned search = reports_.start(text);
    active_ = 0;
    matches_ = 0;
    options_ = WEBKIT_FIND_OPTIONS_WRAP_AROUND | (caseSensitive ? 0 : WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE);
    asked_.push_back({search, 0});
    webkit_find_controller_search(controller_, text.c_str(), options_, kMaxMatches);
}

bool PageFind::findNext(bool forward) {
    if (!reports_.active()) return false;
    asked_.push_back({reports_.current(), forward ? 1 : -1});
    if (forward)
        webkit_find_controller_search_next(controller_);
    else
        webkit_find_controller_search_previous(controller_);
    return true;
}

void PageFind::stop() {
    if (!reports_.active()) return;
    // Answers still due are for this search: they are dropped as they come.
    reports_.stop();
    active_ = 0;
    webkit_find_controller_search_finish(controller_);
}

void PageFind::onFound(WebKitFindController*, guint matches, gpointer self) {
    // More than the most WebKit counts.
    static_cast<PageFind*>(self)->answered(matches == G_MAXUINT ? kMaxMatches : matches);
}

void PageFind::onFailed(WebKitFindController*, gpointer self) { static_cast<PageFind*>(self)->answered(0); }

void PageFind::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
    // What the ended process was asked is never answered; the search goes with its page.
    auto* find = static_cast<PageFind*>(self);
    find->asked_.clear();
    find->active_ = 0;
    find->reports_.stop();
}

void PageFind::answered(guint count) {
    if (asked_.empty()) return;
    const Asked asked = asked_.front();
    asked_.pop_front();
    if (asked.search != reports_.current()) return;  // an earlier search's, or one that ended
    // A move's answer counts only the match it went to: the count is the search's (none when
    // the move found nothing, the page having changed).
    if (asked.step == 0 || count == 0) matches_ = static_cast<int>(count);
    active_ = asked.step == 0 ? (matches_ > 0 ? 1 : 0) : moved(active_, matches_, asked.step);
    reports_.tell(asked.search, matches_, active_, true);
}

}  // namespace veltrin::webview
