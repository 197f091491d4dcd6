#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download_pieces.h"
#include "download_progress.h"
#include "engine/task.h"
#include "web_view/web_view_client.h"

namespace veltrin::app::internal {

// Every way a file reaches the Downloads folder, with no screen of its own: a page's download
// in one message or in pieces (through the page bridge), and the web view's own downloads
// (which wait for a place, then are named when finished). Each is decided by the same rule
// (download_decision.h) from the origin of the document that asked, and ends in one notice.
// Lives on the application thread.
class DownloadCoordinator : public std::enable_shared_from_this<DownloadCoordinator> {
public:
    using Notify = std::function<void(const std::string& notice)>;

    // `notify` shows a notice ("Downloaded to <path>", "Download failed: ...", a refusal).
    explicit DownloadCoordinator(Notify notify);

    // Called whenever a download begins, advances or ends (what underWay() shows changed).
    void setOnChange(std::function<void()> onChange);
    // The web view the web view's own downloads are answered through. A download keeps the one
    // it began with, so a new web view (a Retry) does not take over the answers of the old.
    void setWebView(std::shared_ptr<plugins::WebViewController> webView) { webView_ = std::move(webView); }

    // One message a page posted, from a document of `origin` at `pageAddress`.
    Task<void> takePageMessage(Json message, std::string origin, std::string pageAddress);
    // One event of the web view's own downloads.
    Task<void> takeWebViewEvent(plugins::DownloadEvent event);

    // Each download under way as the user sees it, with what cancels it.
    std::vector<DownloadUnderWay> underWay();
    bool anyUnderWay() const;
    // The user stops one of the web view's downloads; the notice then says it was cancelled.
    void cancelWebViewDownload(int id);
    // The page went (a new document, a crash, a Retry): its downloads in pieces end unsaved.
    void discardPageDownloads() { pieces_->discardAll(); }
    // The screen is gone: no more notices or changes; downloads in pieces are discarded.
    void close();

private:
    void tell(const std::string& notice) const;
    void changed() const;

    // The web view's downloads under way, by download: where the bytes go meanwhile, and the
    // name the server or page suggested.
    struct WebViewDownload {
        std::string temporaryPath;
        std::string suggestedName;
        std::string url;
        std::string pageAddress;
        std::shared_ptr<plugins::WebViewController> webView;
        std::uint64_t received = 0;
        std::optional<std::uint64_t> total;
        bool cancelled = false;  // by the user, who is told so rather than of a failure
    };

    Notify notify_;
    std::function<void()> onChange_;
    bool closed_ = false;
    std::shared_ptr<plugins::WebViewController> webView_;
    std::map<int, WebViewDownload> webViewDownloads_;
    // The page's downloads that arrive in pieces; they end with the page that sends them.
    std::shared_ptr<DownloadPieces> pieces_;
    // Page downloads sent in one message that are being written now.
    int savesUnderWay_ = 0;
};

}  // namespace veltrin::app::internal
