#pragma once

#include <windows.h>

#include <WebView2.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/plugin_registrar.h"
#include "web_view/popup_policy.h"
#include "web_view/posted_messages.h"
#include "web_view/web_view_backend.h"
#include "web_view/windows/com_ptr.h"
#include "web_view/windows/event_revoker.h"
#include "web_view/windows/web_view2_downloads.h"
#include "web_view/windows/web_view2_find.h"
#include "web_view/windows/web_view2_loader.h"
#include "web_view/windows/web_view2_page_controls.h"
#include "web_view/windows/web_view2_permissions.h"

namespace veltrin::webview {

// One WebView2 controller and its web view, hosted in a child window of our own that the
// engine keeps fitted to the platform view's rectangle (in physical pixels): the controller's
// bounds follow that window's client area. Everything runs on the application thread, where
// the runtime also calls back. After the instance goes, nothing reaches the application.
class WebView2Instance final : public WebViewBackend {
public:
    // `dataFolder` names (and makes) the user-data folder, asked at each start.
    WebView2Instance(int id, PluginRegistrar& registrar, EnvironmentStarter& starter,
                     std::function<std::wstring()> dataFolder);
    ~WebView2Instance() override;
    WebView2Instance(const WebView2Instance&) = delete;
    WebView2Instance& operator=(const WebView2Instance&) = delete;

    // Starts the native view; a start still under way when the instance goes fails.
    void initialize(Done done) override;
    bool initialized() const override { return static_cast<bool>(webView_); }
    int id() const { return id_; }
    HWND hostWindow() const { return host_; }

    void setBackgroundColor(std::uint32_t argb) override;
    void setPopupPolicy(PopupPolicy policy) override { popupPolicy_ = policy; }
    void setTrustedOrigins(const std::vector<std::string>& origins) override { senders_.set(origins); }
    // `done` once the runtime has taken the script, which runs in every new document from then on.
    void addDocumentCreatedScript(const std::string& script, Done done) override;
    Status loadUrl(const std::string& url) override;
    void goBack() override;
    void reload() override;
    // Asks the page whether it may go: the runtime runs beforeunload (and its question to the
    // user) only when the page is left, so the page is left for a blank one, and that navigation
    // is stopped as it starts, which is the page's (and the user's) yes: close_allowed follows.
    // "Stay" sends nothing. Asked again after a while without an answer (a page that hangs),
    // the page is let go.
    void tryClose() override;

    bool setDownloadDestination(int downloadId, const std::string& path) override {
        return downloads_->setDestination(downloadId, path);
    }
    bool cancelDownload(int downloadId) override { return downloads_->cancel(downloadId); }
    void answerPermission(int requestId, bool allow) override { permissions_->answer(requestId, allow); }
    // The runtime keeps the answers given through its requests itself and tells pages from them.
    void setPermissionStates(const PermissionStates&) override {}

    // The shortcut keys kept from the page; `done` once the page's side of them is in place.
    void setShortcutKeys(std::vector<ShortcutChord> chords, Done done) override;
    PageControls& controls() { return controls_; }
    // The page's zoom (1 = 100 %); a failure when the runtime refuses it.
    Status setZoomFactor(double factor) override;
    // A failure when the runtime's settings cannot be reached.
    Status setDevToolsEnabled(bool enabled) override;
    // Opens the runtime's own print dialog for the page.
    void print() override;
    Status find(const std::string& text, bool caseSensitive) override { return find_.find(text, caseSensitive); }
    bool findNext(bool forward) override { return find_.findNext(forward); }
    void stopFind() override { find_.stop(); }
    void selectedText(TextDone done) override;

    // Run in every document from the start: reports the links to local files that the runtime
    // stops without a word (web_view2_navigation.cpp).
    static const char* refusedLinkScript();

private:
    static LRESULT CALLBACK hostProcedure(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK topLevelProcedure(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    bool createHostWindow();
    void environmentReady(HRESULT result, ICoreWebView2Environment* environment);
    void controllerReady(HRESULT result, ICoreWebView2Controller* controller);
    void finishStart(Status outcome);
    void subscribe();
    void fitToHost();

    // The runtime's events, each in one place.
    void navigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
    void frameNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
    void navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
    void webMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args);
    void newWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args);
    void processFailed(ICoreWebView2ProcessFailedEventArgs* args);
    // The runtime says the page has not answered for a while, and says it again every few
    // seconds while that lasts, but never that it answers again: a script sent to the page
    // completes only once it does.
    void pageUnresponsive();
    void pageAnswers();
    void permissionRequested(ICoreWebView2PermissionRequestedEventArgs* args);
    void downloadStarting(ICoreWebView2DownloadStartingEventArgs* args);
    void moveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* args);
    void acceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
    void zoomFactorChanged(IUnknown*);
    void launchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventArgs* args);
    // The runtime's context menu keeps only what works in our one window.
    void contextMenuRequested(ICoreWebView2ContextMenuRequestedEventArgs* args);
    void frameNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);

    // Addresses the web view does not show (web_view2_navigation.cpp): false, after telling
    // the application, when a navigation to `uri` must not go ahead.
    // `actingOrigin`: the document that asked, where the runtime tells it (empty otherwise).
    bool mayNavigate(const std::string& uri, const std::string& actingOrigin, bool userInitiated);
    // A navigation to another program's address that goes on to the runtime's own launch event,
    // where it is decided with the runtime's facts (true); false when the runtime has no such
    // event or the address is refused outright.
    bool leaveToLaunchEvent(ICoreWebView2NavigationStartingEventArgs* args, const std::string& uri, bool mainFrame);
    // A navigation left to the launch event ended: when no launch event came for it (no program
    // is registered for the scheme), it is told now, with what its start said.
    bool endExternalNavigation(UINT64 navigation);
    // Tells the application of a stopped link that would start a program; `userInitiated`
    // counts once a second.
    void reportProgramLink(const std::string& uri, const std::string& origin, bool userInitiated);
    void reportExternalLink(const std::string& uri, const char* target, const std::string& origin, bool userGesture);
    // The origin of the document whose window.open (or link for a new window) asked.
    std::string newWindowOrigin(ICoreWebView2NewWindowRequestedEventArgs* args) const;
    void refusedLink(const Json& message);
    // The runtime's own zoom, on unless the application zooms with the wheel itself.
    void setRuntimeZoomControl(bool enabled);

    std::string currentOrigin() const;

    void allowClose();
    UINT_PTR subclassId() const { return reinterpret_cast<UINT_PTR>(this); }
    // When tryClose asked, while its answer is awaited.
    std::optional<std::chrono::steady_clock::time_point> closeAsked_;
    int id_;
    PluginRegistrar& registrar_;
    EnvironmentStarter& starter_;
    std::function<std::wstring()> dataFolder_;
    std::shared_ptr<EventSink> messages_, loadingStates_, stopped_, loadFailures_, processFailures_, responsiveness_,
        externalLinks_;
    PageControls controls_;
    // The page's messages, parsed on a worker and handed on in the order they came.
    PostedMessages postedMessages_;
    MessageSenders senders_;
    std::unique_ptr<WebView2Downloads> downloads_;
    std::unique_ptr<WebView2Permissions> permissions_;
    WebView2Find find_;
    HWND host_ = nullptr;
    HWND subclassedTopLevel_ = nullptr;
    // The top-level window is minimised: the page is hidden and keeps its size.
    bool minimized_ = false;
    Done pendingStart_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webView_;
    std::optional<std::uint32_t> background_;
    PopupPolicy popupPolicy_ = PopupPolicy::allow;
    // The runtime's events this instance handles; each handler is removed as its revoker goes.
    std::vector<EventRevoker> subscriptions_;
    bool hasLaunchEvents_ = false;
    // Navigations to other programs' addresses left to the launch event, by navigation id.
    struct ExternalNavigation {
        std::string uri, origin;
        bool userInitiated = false;
        bool told = false;
    };
    std::map<UINT64, ExternalNavigation> externalNavigations_;
    // Frames' navigations under way (to web addresses), by id: one that becomes a download is
    // the frame's.
    std::map<UINT64, std::string> frameNavigations_;
    bool takeFrameNavigation(const std::string& uri);
    // The address of each main-frame navigation under way, by the runtime's navigation id.
    std::map<UINT64, std::string> navigations_;
    // The page's selection asked for and not answered yet, by the number of the ask.
    std::map<int, TextDone> selectionReads_;
    int nextSelectionRead_ = 1;
    std::chrono::steady_clock::time_point lastHandOver_{};
    // The current navigation became a download: its end is no failure to tell.
    bool navigationDownloaded_ = false;
    // The page was reported unresponsive and has not answered since.
    bool unresponsive_ = false;
    // The page script that hands Ctrl+wheel over, once the runtime took it.
    std::optional<std::wstring> pageInputScriptId_;
    bool addingPageInputScript_ = false;
    bool runtimeZoomControl_ = true;
    // The zoom the application set, as the runtime took it.
    std::optional<double> zoomFactor_;
    // Callbacks that come after the instance went find this expired and do nothing.
    std::shared_ptr<WebView2Instance*> self_;
};

}  // namespace veltrin::webview
