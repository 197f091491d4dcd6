/*
 * Turns page messages and web view events into saved files and notices. Both coroutines first ask
 * the download decision for a verdict. A page's save is awaited on the spot and pieces go to the
 * shared DownloadPieces, while a web view download stays in webViewDownloads_ from its started
 * event to its end event, with its id linking the events. Notices and change signals pass through
 * tell() and changed(), which fall silent once close() has set closed_. The object must be owned
 * by a shared_ptr, because the coroutines and underWay() take shared or weak references to it.
 */
#include "download_coordinator.h"

#include "download_decision.h"
#include "download_file_names.h"
#include "download_receiver.h"
#include "quiet_requests.h"
#include "trusted_origins.h"
#include "uri.h"

namespace veltrin::app::internal {

DownloadCoordinator::DownloadCoordinator(Notify notify)
    : notify_(std::move(notify)),
      pieces_(std::make_shared<DownloadPieces>([this](const std::string& notice) { tell(notice); })) {}

void DownloadCoordinator::setOnChange(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
    // The pieces call changed() rather than a copy of the callback, so closed_ is checked for them
    // as well.
    pieces_->setOnChange([this] { changed(); });
}

void DownloadCoordinator::tell(const std::string& notice) const {
    if (!closed_ && notify_) notify_(notice);
}

void DownloadCoordinator::changed() const {
    if (!closed_ && onChange_) onChange_();
}

void DownloadCoordinator::close() {
    // The flag goes up first, so whatever the pieces report while they are being closed is already
    // dropped. Web view downloads in the map are left alone and end without a notice.
    closed_ = true;
    pieces_->close();
}

Task<void> DownloadCoordinator::takePageMessage(Json message, std::string origin, std::string pageAddress) {
    // Holds the coordinator while this coroutine is suspended, since the code after the co_await
    // still touches its members. The parameters are taken by value for the same reason: they live
    // in the coroutine's frame.
    auto keepAlive = shared_from_this();
    std::string notice;
    try {
        // Only documents of the web application itself may save files; a download from any other
        // page is refused, and says so, so that no click ends in silence.
        PageMessageDecision decision = decidePageMessage(std::move(message), origin, TrustedOrigins::application());
        if (decision.action == PageMessageDecision::Action::ignore) co_return;
        if (decision.action == PageMessageDecision::Action::notify) {
            tell(decision.notice);
            co_return;
        }
        if (decision.action == PageMessageDecision::Action::piece) {
            pieces_->take(std::move(decision.download), origin, pageAddress);
            co_return;
        }
        // For a blob or data download the page itself is where the file came from.
        const std::string page = addressWithoutCredentials(pageAddress.empty() ? origin : pageAddress);
        FileOrigin fileOrigin{page, page};
        // The working copy takes the message's place: a large download is not held twice.
        ++savesUnderWay_;
        auto saving = _saveWindowsDownload(std::move(decision.download), std::move(fileOrigin));
        std::string path;
        try {
            path = co_await saving;
        } catch (...) {
            // The count must drop on failure too, or anyUnderWay() would stay true; the outer
            // handler then words the notice.
            --savesUnderWay_;
            throw;
        }
        --savesUnderWay_;
        notice = "Downloaded to " + path;
    } catch (...) {
        notice = "Download failed: " + describeDownloadFailure(std::current_exception());
    }
    tell(notice);
}

Task<void> DownloadCoordinator::takeWebViewEvent(plugins::DownloadEvent event) {
    using Kind = plugins::DownloadEvent::Kind;
    // A kind this edition does not know says nothing about the downloads it tracks.
    if (event.kind == Kind::other) co_return;
    auto keepAlive = shared_from_this();
    const int id = event.downloadId;
    std::string notice;
    try {
        if (event.kind == Kind::started) {
            // The web view that announced it answers for it, even when a Retry replaces it.
            const std::shared_ptr<plugins::WebViewController> webView = webView_;
            // Nothing is recorded without a web view, so later events of this id find no entry and
            // are dropped too.
            if (!webView) co_return;
            const std::string& origin = event.origin;
            const PageMessageDecision decision = decideWebViewDownload(origin, TrustedOrigins::application());
            if (decision.action != PageMessageDecision::Action::save) {
                // A refused download gets no entry, so a failed event that follows the cancelling
                // adds no second notice.
                auto refusing = webView->cancelDownload(id);
                co_await refusing;
                tell(decision.notice);
                co_return;
            }
            std::string suggested = std::move(event.suggestedName);
            std::string temporary;
            // C++ does not allow co_await inside a catch handler, so the exception is kept here
            // and the cancelling is awaited after the handler has ended.
            std::exception_ptr failure;
            try {
                auto preparing = prepareWebViewDownload();
                temporary = co_await preparing;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                auto cancelling = webView->cancelDownload(id);
                co_await cancelling;
                std::rethrow_exception(failure);
            }
            // The entry is made before the destination is awaited, so events that come in during
            // that wait find it. The total stays empty until a progress event brings one.
            webViewDownloads_[id] =
                WebViewDownload{temporary, std::move(suggested), event.url, event.pageUrl.value_or(origin), webView,
                                0,         std::nullopt,         false};
            changed();
            auto destining = webView->setDownloadDestination(id, temporary);
            co_await destining;
            co_return;
        }
        auto entry = webViewDownloads_.find(id);
        if (entry == webViewDownloads_.end()) co_return;  // refused, or not ours
        if (event.kind == Kind::progress) {
            // The counts replace the old ones and are not added up: after events with 100 and then
            // 250 bytes, received is 250.
            entry->second.received = event.receivedBytes;
            entry->second.total = event.totalBytes;
            changed();
            co_return;
        }
        // Copied and erased before the first wait below, so no iterator is held across a
        // suspension and a second end event for this id finds nothing.
        const WebViewDownload download = entry->second;
        webViewDownloads_.erase(entry);
        changed();
        if (event.kind == Kind::finished) {
            // A blob or data address names no place; the page that made it does.
            const std::string source = download.url.starts_with("http:") || download.url.starts_with("https:")
                                           ? download.url
                                           : download.pageAddress;
            FileOrigin origin{addressWithoutCredentials(source), addressWithoutCredentials(download.pageAddress)};
            auto finishing = finishWebViewDownload(download.temporaryPath, download.suggestedName, std::move(origin));
            std::string path = co_await finishing;
            notice = "Downloaded to " + path;
        } else if (event.kind == Kind::failed) {
            auto discarding = discardWebViewDownload(download.temporaryPath);
            co_await discarding;
            notice = download.cancelled
                         ? "Download cancelled: " + _safeFileName(download.suggestedName)
                         : "Download failed: " + event.message.value_or("the web view gave up the download");
        } else {
            co_return;
        }
    } catch (...) {
        notice = "Download failed: " + describeDownloadFailure(std::current_exception());
    }
    if (!notice.empty()) tell(notice);
}

std::vector<DownloadUnderWay> DownloadCoordinator::underWay() {
    std::vector<DownloadUnderWay> shown;
    // The cancel actions hold weak references, so a list kept by the caller does not keep the
    // coordinator or the pieces alive, and an action used after they are gone does nothing.
    std::weak_ptr<DownloadCoordinator> weak = weak_from_this();
    for (const auto& [id, download] : webViewDownloads_)
        shown.push_back(DownloadUnderWay{download.suggestedName, download.received, download.total, [weak, id = id] {
                                             if (auto self = weak.lock()) self->cancelWebViewDownload(id);
                                         }});
    std::weak_ptr<DownloadPieces> pieces = pieces_;
    for (const auto& piece : pieces_->underWay())
        shown.push_back(DownloadUnderWay{piece.fileName, piece.received, piece.size, [pieces, key = piece.key] {
                                             if (auto owner = pieces.lock()) owner->cancel(key);
                                         }});
    return shown;
}

bool DownloadCoordinator::anyUnderWay() const {
    // Saves sent in one message count here but have no row in underWay(), so this can be true
    // while that list is empty.
    return !webViewDownloads_.empty() || pieces_->active() > 0 || savesUnderWay_ > 0;
}

void DownloadCoordinator::cancelWebViewDownload(int id) {
    auto entry = webViewDownloads_.find(id);
    if (entry == webViewDownloads_.end() || entry->second.cancelled) return;
    // Set before the request goes out, so the failed event finds it whenever it comes. The entry
    // stays in the map for that event to remove, and a second call returns early above.
    entry->second.cancelled = true;
    // The web view ends it as failed; the notice then says it was cancelled.
    const std::shared_ptr<plugins::WebViewController>& webView = entry->second.webView;
    detach(quietly(webView, webView->cancelDownload(id)));
}

}  // namespace veltrin::app::internal
