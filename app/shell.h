#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download_coordinator.h"
#include "download_progress.h"
#include "engine/stream.h"
#include "engine/task.h"
#include "engine/widgets/framework.h"
#include "engine/widgets/text_editing_controller.h"
#include "find_in_page.h"
#include "page_session.h"
#include "quiet_requests.h"
#include "settings_store.h"
#include "shortcuts.h"
#include "web_view/web_view_client.h"

namespace veltrin::app {

namespace internal {
class PageStart;
}

// The application's only screen: toolbar, progress bar and the web session. It takes over the
// page begun as the application started, where there is one, and starts its own otherwise.
class WindowsErpShell : public StatefulWidget {
public:
    explicit WindowsErpShell(std::shared_ptr<internal::PageStart> start = nullptr);
    std::unique_ptr<State> createState() const override;
    const std::shared_ptr<internal::PageStart> pageStart;
};

namespace internal {

// What the window tells the user (notices and the bars' questions), also written where the
// end-to-end tests read it; nothing in a build without test hooks.
void recordNoticeForTests(const std::string& text);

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
    Task<void> _handleWindowsDownload(Json message, std::string origin = {}, std::string pageAddress = {}) {
        return downloads_->takePageMessage(std::move(message), std::move(origin), std::move(pageAddress));
    }
    // Takes one event of the web view's own downloads: gives the download its place in the
    // Downloads folder, names the finished file, or reports the failure.
    Task<void> handleWebViewDownload(plugins::DownloadEvent event) {
        return downloads_->takeWebViewEvent(std::move(event));
    }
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
    bool downloadsUnderWay() const { return downloads_->anyUnderWay(); }
    // Each download under way, for the bar that shows them, with what cancels it.
    std::vector<DownloadUnderWay> shownDownloads() { return downloads_->underWay(); }

    // The window's shortcuts (see shortcuts.h), whichever part had the focus; `shift` turns
    // find's next match into the one before.
    void runShortcut(ShortcutAction action, bool shift = false);
    // Find in page (shell_find.cpp): the bar opens over a page that shows (not the error view)
    // with the last search selected in its field, which takes the focus; closing it ends the
    // search and gives the focus back to the page.
    // `withSelection` (Ctrl+F, not F3): what the page has selected is offered instead, as soon as
    // the page says what it is.
    void openFind(bool withSelection = false);
    void closeFind();
    // Replaces the text offered in the bar with what the page has selected, if it has a
    // selection and the user has not typed since the bar opened.
    Task<void> offerPageSelection();
    bool findShown() const { return find_.isOpen(); }
    // Refresh, and Retry over a page that failed: loads the failed address again (or reloads
    // the page whose process died) in the same web view.
    void refresh() { page_.refresh(); }

    // Read by tests.
    std::optional<std::string> pageFailureText() const {
        return page_.failure() ? std::optional<std::string>(page_.failure()->text) : std::nullopt;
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
    // What the page asks of the window (shell_page.cpp): its keys, new windows, permissions and
    // its yes to closing; its failures and crashes are the page session's.
    void listenToPage(plugins::WebViewController& controller);
    // Everything the screen hears from its web view, the page's own doings included.
    void listenToWebView(const std::shared_ptr<plugins::WebViewController>& controller);
    void forgetPage();
    // Wait, the answer to the question about a page that does not answer (Reload is refresh()).
    void waitForPage() { page_.waitForPage(); }
    void pageLoadingState(plugins::LoadingState state);
    void dropPermissionQuestions();
    void setZoom(double zoom);

    // Shared with every step under way: a Retry replaces it, and a step that started with the
    // old one keeps it alive (disposed, so its requests do nothing) until the step ends.
    std::shared_ptr<plugins::WebViewController> _controller;
    bool _isReady = false;
    bool _isLoading = true;
    std::optional<std::string> _errorText;
    // What the start sequence listens to on its web view; they end with it (a Retry, the screen).
    Subscription _messageSubscription;
    std::vector<Subscription> webViewSubscriptions_;
    // Every download, whichever way it comes; the screen shows its notices and what is under way.
    std::shared_ptr<DownloadCoordinator> downloads_;
    bool _running = false;
    // The start of a page begun before the screen, until the first run of the start sequence
    // takes it.
    Task<void> begun_;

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
    Subscription closeSubscription_;
    std::vector<Subscription> pageSubscriptions_;
    // The page and what keeps it going: its failures, crashes and the question when it hangs.
    PageSession page_;
    // Find in page: the search, the bar's field and its focus.
    FindInPage find_;
    std::shared_ptr<TextEditingController> findText_ = std::make_shared<TextEditingController>();
    std::shared_ptr<FocusHandle> findFocus_ = std::make_shared<FocusHandle>();
    std::shared_ptr<SettingsStore> settings_ = std::make_shared<SettingsStore>();
};

}  // namespace internal
}  // namespace veltrin::app
