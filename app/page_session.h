#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crash_recovery.h"
#include "engine/stream.h"
#include "unresponsive_page.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// The page in the web view and what keeps it going, with no screen of its own: the failure that
// takes its place (a load that failed, a process that died again soon after it was brought
// back), the question about a page that does not answer, and Refresh, which brings the page
// back either way. The screen shows what it says and answers for the user. Lives on the
// application thread.
class PageSession {
public:
    // What the error view shows instead of the page; Refresh loads `url` again (reloads when
    // there is none).
    struct Failure {
        std::string text;
        std::optional<std::string> url;
    };

    // `onChange`: the failure or the question came or went; `onAsk`: the question shows.
    PageSession(Milliseconds unresponsivePatience, std::function<void()> onChange, std::function<void()> onAsk = {});

    // Follows this web view's page from now on (the one before is let go first).
    void follow(std::shared_ptr<plugins::WebViewController> webView);
    // Lets the page and its web view go (a new web view, the screen closing): nothing of it is
    // said any more, and Refresh does nothing until another is followed.
    void forget();
    // The page's loading state as the screen hears it: a new document ends the question about
    // the old one, and a page that arrived ends the failure.
    void loadingStateChanged(plugins::LoadingState state);

    const std::optional<Failure>& failure() const { return failure_; }
    bool asking() const { return unresponsive_.asking(); }

    // Refresh (the toolbar's, the error view's Retry, the question's Reload): loads the failed
    // address again, or reloads the page.
    void refresh();
    // Wait, the other answer to the question.
    void waitForPage() { unresponsive_.answered(); }

private:
    void setFailure(std::optional<Failure> failure);
    void processFailed();

    std::function<void()> onChange_, onAsk_;
    std::shared_ptr<plugins::WebViewController> webView_;
    std::vector<Subscription> subscriptions_;
    std::optional<Failure> failure_;
    CrashRecovery crashes_;
    UnresponsivePage unresponsive_;
};

}  // namespace veltrin::app::internal
