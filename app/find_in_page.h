#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stream.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// Find in page, without a screen: whether the find bar shows, the text searched for, and what
// the web view found ("3 of 17", "No results"). Typing searches as it goes; Enter and F3 move to
// the next match, Shift with them to the one before (the web view wraps at the ends); closing
// ends the search and clears the highlights. The last text is kept for the next time the bar
// opens. Lives on the application thread.
class FindInPage {
public:
    static constexpr const char* kLabel = "Find in page";
    static constexpr const char* kNoResults = "No results";

    // `onChange`: what the bar shows changed.
    explicit FindInPage(std::function<void()> onChange);

    // Searches in this web view's page from now on (the one before is let go).
    void follow(std::shared_ptr<plugins::WebViewController> webView);
    // The page went (a new web view, the screen closing): the bar closes.
    void forget();
    // A new document replaced the page: what was found is gone with it; the bar stays, and the
    // next move searches the new page.
    void pageChanged();

    bool isOpen() const { return open_; }
    // Opens the bar with the last text searched for (nothing is searched until the user types
    // or moves). Opening it again keeps what it shows.
    void open();
    // Closes the bar and ends the search.
    void close();

    // The field's text changed.
    void search(const std::string& text);
    // Enter / F3 (forward), Shift+Enter / Shift+F3 (backward). A search the page has not been
    // asked for yet (the bar opened again with the last text) starts with the first match.
    void next(bool forward);

    const std::string& text() const { return text_; }
    // What of the page's selection the bar offers to find when it opens: its first line without
    // the spaces around it, at most kMaxOfferedBytes (cut between characters); empty for none.
    static constexpr std::size_t kMaxOfferedBytes = 256;
    static std::string offeredFromSelection(std::string_view selected);
    // Equal but for the case of ASCII letters (searches ignore case).
    static bool sameIgnoringCase(std::string_view a, std::string_view b);
    // "3 of 17", "No results", or nothing before the page has answered (or with no text).
    std::string status() const;

private:
    // Asks the page to find the field's text (or to stop, for none).
    void ask();
    void results(const webview::FindResults& found);
    void changed() const {
        if (onChange_) onChange_();
    }

    std::function<void()> onChange_;
    std::shared_ptr<plugins::WebViewController> webView_;
    Subscription subscription_;
    bool open_ = false;
    std::string text_;
    // The text the page was last asked to find; empty when no search runs.
    std::string searched_;
    bool answered_ = false;
    int matches_ = 0, active_ = 0;
};

}  // namespace veltrin::app::internal
