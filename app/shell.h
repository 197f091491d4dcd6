#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crash_recovery.h"
#include "download_pieces.h"
#include "download_progress.h"
#include "engine/stream.h"
#include "engine/task.h"
#include "engine/widgets/framework.h"
#include "settings_store.h"
#include "shortcuts.h"
#include "unresponsive_page.h"
#include "web_view/web_view_client.h"

namespace veltrin::app {

// The application's only screen: toolbar, progress bar and the web session.
class WindowsErpShell : public StatefulWidget {
public:
    std::unique_ptr<State> createState() const override;
};

namespace internal {

// What the window tells the user (notices and the bars' questions), also written where the
// end-to-end tests read it; nothing in a build without test hooks.
void recordNoticeForTests(const std::string& text);

// For requests whose outcome changes nothing worth a word (a web view or window that cannot
// zoom, print or hold its close, as an older plug-in): awaits the request and drops its failure.
Task<void> quietly(Task<void> request);

class WindowsErpShellState : public StateOf<WindowsErpShell> {
public:
    WindowsErpShellState();

    void initState() override;
    WidgetRef build(BuildContext& context) override;
    void dispose() override;

    // The start sequence; never fails outward. Also the error view's Retry: a run while
    // another is under way does nothing, and a run after a failure starts over with a new
    // web view.
    Task<void> _initialize();
    Task<void> _openExternal();
    // Takes one message from a page: saves a download and shows where it went. `origin` and
    // `pageAddress` are those of the document that posted it, as the web view reports them.
    Task<void> _handleWindowsDownload(Json message, std::string origin = {}, std::string pageAddress = {});
    // Takes one event of the web view's own downloads: gives the download its place in the
    // Downloads folder, names the finished file, or reports the failure.
    Task<void> handleWebViewDownload(plugins::DownloadEvent event);
    // Takes an address a page tried to leave for that the web view does not show: hands it to
    // the system's program for it, or says in a notice why nothing opened.
    Task<void> handleExternalLink(plugins::ExternalLink link);

    // The user's answer to the question whether a link may start its program.
    enum class LinkAnswer { open, cancel, always };
    void answerLinkQuestion(LinkAnswer answer);
    // Hands an address to its program, or says in a notice why none took it.
    Task<void> openProgramLink(std::string url);

    // A new window a page asked for, kept shut: offered in a bar (open here, or in the browser)
    // when it has a web address, told in a notice otherwise.
    void offerNewWindow(const plugins::NewWindowRequest& request);
    enum class NewWindowAnswer { openHere, openInBrowser, dismiss };
    void answerNewWindow(NewWindowAnswer answer);
    Task<void> openInBrowser(std::string address);

    // What a page asks the user for (shell_permissions.cpp): answered at once where the settings
    // or the origin decide, asked in a bar otherwise.
    Task<void> handlePermissionRequest(plugins::PermissionRequest request);
    enum class PermissionAnswer { allow, block, notNow };
    void answerPermissionQuestion(PermissionAnswer answer);
    std::optional<std::string> permissionQuestionShown() const;

    // Closing the window (shell_close.cpp): a download still under way asks first, then the
    // page is asked (its beforeunload), and the window closes only when both let it.
    static constexpr const char* kCloseWhileDownloading = "A download is still in progress. Close anyway?";
    void requestClose();
    void answerCloseQuestion(bool closeAnyway);
    bool downloadsUnderWay() const;
    // Each download under way, for the bar that shows them, with what cancels it.
    std::vector<DownloadUnderWay> shownDownloads();
    void cancelWebViewDownload(int id);

    // The window's shortcuts (see shortcuts.h), whichever part had the focus.
    void runShortcut(ShortcutAction action);
    // Refresh, and Retry over a page that failed: loads the failed address again (or reloads
    // the page whose process died) in the same web view.
    void refresh();

    // Read by tests.
    std::optional<std::string> pageFailureText() const {
        return pageFailure_ ? std::optional<std::string>(pageFailure_->text) : std::nullopt;
    }
    double zoomFactor() const { return settings_->current().zoomFactor; }
    bool isReady() const { return _isReady; }
    bool isLoading() const { return _isLoading; }
    const std::optional<std::string>& errorText() const { return _errorText; }
    plugins::WebViewController& controller() { return *_controller; }

private:
    void watchCloseRequests();
    Task<void> askPageToClose();
    void closeWindow();
    // Whether a bar asks the user something.
    bool questionShown() const;
    // Esc: answers the question that shows as its way out; false when none shows.
    bool dismissQuestion();
    void holdEscapeFromPage(bool asking);
    void showNotice(const std::string& text);
    // The page's own safety nets (shell_page.cpp): its keys, zoom, load failures and crashes.
    void listenToPage(plugins::WebViewController& controller);
    Task<void> applyPageSettings(plugins::WebViewController& controller);
    void forgetPage();
    // Wait, the answer to the question about a page that does not answer (Reload is refresh()).
    void waitForPage();
    void pageLoadingState(plugins::LoadingState state);
    void dropPermissionQuestions();
    void setZoom(double zoom);

    // Shared with every step under way: a Retry replaces it, and a step that started with the
    // old one keeps it alive (disposed, so its requests do nothing) until the step ends.
    std::shared_ptr<plugins::WebViewController> _controller;
    bool _isReady = false;
    bool _isLoading = true;
    std::optional<std::string> _errorText;
    std::optional<Subscription> _messageSubscription;
    std::optional<Subscription> downloadSubscription_;
    std::optional<Subscription> failureSubscription_;
    std::optional<Subscription> externalLinkSubscription_;
    // The web view's downloads under way, by download: where the bytes go meanwhile, and the
    // name the server or page suggested.
    struct WebViewDownload {
        std::string temporaryPath;
        std::string suggestedName;
        std::string url;
        std::string pageAddress;
        std::uint64_t received = 0;
        std::optional<std::uint64_t> total;
        bool cancelled = false;  // by the user, who is told so rather than of a failure
    };
    std::map<int, WebViewDownload> webViewDownloads_;
    // The page's downloads that arrive in pieces; they end with the page that sends them.
    std::shared_ptr<DownloadPieces> downloadPieces_;
    bool _running = false;

    // The page could not be loaded, or its process died: the error view shows this text, and
    // Retry loads `url` again (reloads when there is none). Goes when a page has loaded.
    struct PageFailure {
        std::string text;
        std::optional<std::string> url;
    };
    std::optional<PageFailure> pageFailure_;
    // A link to another program waiting for the user's answer.
    struct LinkQuestion {
        std::string url, scheme, origin;
    };
    std::optional<LinkQuestion> linkQuestion_;
    // The address of a new window a page asked for, offered until answered or dismissed.
    std::optional<std::string> newWindowOffer_;
    // Pages' permission requests waiting for the user; the first is asked.
    std::deque<plugins::PermissionRequest> permissionQuestions_;
    // The question whether to close while a download is under way shows.
    bool closeQuestion_ = false;
    bool closing_ = false;
    bool escapeHeld_ = false;
    std::optional<Subscription> closeSubscription_;
    // Page downloads sent in one message that are being written now.
    int savesUnderWay_ = 0;
    std::vector<Subscription> pageSubscriptions_;
    CrashRecovery crashes_;
    UnresponsivePage unresponsive_;
    std::shared_ptr<SettingsStore> settings_ = std::make_shared<SettingsStore>();
};

}  // namespace internal
}  // namespace veltrin::app
