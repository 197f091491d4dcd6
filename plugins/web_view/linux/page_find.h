#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>

#include "engine/channels.h"
#include "engine/linux/glib_ptr.h"
#include "web_view/find_results.h"

namespace veltrin::webview {

// Find in the page with WebKit's find controller. WebKit answers each search and each move in
// the order they were asked: found-text (for a search with the number of matches, for a move
// with 1) or failed-to-find-text. It never says which match is the active one: that is counted
// here from the moves (the first after a new search that found something, then one on or back
// for each move, wrapping at the ends as WebKit does). The count is the search's: a page that
// changes under it is counted again by the next search.
class PageFind {
public:
    PageFind(WebKitWebView* view, std::shared_ptr<EventSink> results);
    ~PageFind();
    PageFind(const PageFind&) = delete;
    PageFind& operator=(const PageFind&) = delete;

    void find(const std::string& text, bool caseSensitive);
    // False without a search.
    bool findNext(bool forward);
    // The highlights go; the active match stays selected (WebKit leaves the selection).
    void stop();

    // The active match after a move of `step` (1 on, -1 back) from `active` of `matches`
    // (0: none was active, so the first or the last becomes it).
    static int moved(int active, int matches, int step);

private:
    static void onFound(WebKitFindController*, guint matches, gpointer self);
    static void onFailed(WebKitFindController*, gpointer self);
    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    void answered(guint matches);

    GObjectPtr<WebKitWebView> view_;
    WebKitFindController* controller_;  // the view's own
    FindReports reports_;
    // What WebKit is still to answer, oldest first: of which search, and which move (0: the
    // search itself).
    struct Asked {
        unsigned search;
        int step;
    };
    std::deque<Asked> asked_;
    guint options_ = 0;
    int matches_ = 0, active_ = 0;
};

}  // namespace veltrin::webview
