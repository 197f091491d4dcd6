#include "page_session.h"

#include "page_failure_text.h"
#include "quiet_requests.h"

namespace veltrin::app::internal {

PageSession::PageSession(Milliseconds unresponsivePatience, std::function<void()> onChange, std::function<void()> onAsk)
    : onChange_(std::move(onChange)), onAsk_(std::move(onAsk)), unresponsive_(unresponsivePatience, [this] {
          if (unresponsive_.asking() && onAsk_) onAsk_();
          if (onChange_) onChange_();
      }) {}

void PageSession::follow(std::shared_ptr<plugins::WebViewController> webView) {
    forget();
    webView_ = std::move(webView);
    plugins::WebViewController& page = *webView_;
    subscriptions_.push_back(page.loadFailures().listen([this](const plugins::LoadFailure& failure) {
        setFailure(Failure{describeLoadFailure(failure), failure.url});
    }));
    subscriptions_.push_back(page.responsiveness().listen([this](bool responsive) {
        if (responsive)
            unresponsive_.answers();
        else
            unresponsive_.stoppedAnswering();
    }));
    subscriptions_.push_back(page.processFailures().listen([this](plugins::ProcessFailure) { processFailed(); }));
}

void PageSession::forget() {
    subscriptions_.clear();
    webView_.reset();
    unresponsive_.answers();
    setFailure(std::nullopt);
}

void PageSession::loadingStateChanged(plugins::LoadingState state) {
    if (state == plugins::LoadingState::committed) unresponsive_.answers();
    // A page arrived (Refresh, Back or a shortcut got one): the failure is over. A load that
    // fails ends in "none", so the failure stays for it.
    if (state == plugins::LoadingState::navigationCompleted) setFailure(std::nullopt);
}

void PageSession::processFailed() {
    unresponsive_.answers();
    // Brought back by itself once; when it dies again soon after, the user decides.
    if (crashes_.onProcessFailed(EventLoop::current().now()) == CrashRecovery::Step::reload) {
        if (webView_) detach(quietly(webView_, webView_->reload()));
        return;
    }
    setFailure(Failure{kPageStoppedText, std::nullopt});
}

void PageSession::refresh() {
    // Also the Reload of the question about a page that does not answer, which it answers.
    unresponsive_.answered();
    if (!webView_) return;
    if (failure_ && failure_->url && webView_->isInitialized()) {
        detach(quietly(webView_, webView_->loadUrl(*failure_->url)));
    } else {
        detach(webView_->reload());
    }
}

void PageSession::setFailure(std::optional<Failure> failure) {
    if (!failure && !failure_) return;
    failure_ = std::move(failure);
    if (onChange_) onChange_();
}

}  // namespace veltrin::app::internal
