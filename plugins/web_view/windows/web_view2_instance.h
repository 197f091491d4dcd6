#pragma once

#include <windows.h>

#include <WebView2.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/channels.h"
#include "engine/plugin_registrar.h"
#include "web_view/windows/com_ptr.h"
#include "web_view/windows/web_view2_downloads.h"
#include "web_view/windows/web_view2_loader.h"

namespace veltrin::webview {

enum class PopupPolicy { allow, deny, sameWindow };

// One WebView2 controller and its web view, hosted in a child window of our own that the
// engine keeps fitted to the platform view's rectangle (in physical pixels): the controller's
// bounds follow that window's client area. Everything runs on the application thread, where
// the runtime also calls back. After the instance goes, nothing reaches the application.
class WebView2Instance {
public:
    using Done = std::function<void(std::string error)>;  // empty text: success
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `dataFolder` names (and makes) the user-data folder, asked at each start.
    WebView2Instance(int id, PluginRegistrar& registrar, EnvironmentStarter& starter,
                     std::function<std::wstring()> dataFolder);
    ~WebView2Instance();
    WebView2Instance(const WebView2Instance&) = delete;
    WebView2Instance& operator=(const WebView2Instance&) = delete;

    // Starts the native view; `done` is called exactly once, now or later.
    void initialize(Done done);
    bool initialized() const { return static_cast<bool>(webView_); }
    int id() const { return id_; }
    HWND hostWindow() const { return host_; }

    void setBackgroundColor(std::uint32_t argb);
    void setPopupPolicy(PopupPolicy policy) { popupPolicy_ = policy; }
    // `done` once the runtime has taken the script, which runs in every new document from then on.
    void addDocumentCreatedScript(const std::string& script, Done done);
    // False with the reason when the runtime refuses the address.
    bool loadUrl(const std::string& url, std::string* error);
    void goBack();
    void reload();

    WebView2Downloads* downloads() { return downloads_.get(); }

    // Tests only: the clock that dates process failures.
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    static LRESULT CALLBACK hostProcedure(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK topLevelProcedure(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    bool createHostWindow();
    void environmentReady(HRESULT result, ICoreWebView2Environment* environment);
    void controllerReady(HRESULT result, ICoreWebView2Controller* controller);
    void finishStart(const std::string& error);
    void subscribe();
    void unsubscribe();
    void fitToHost();

    // The runtime's events, each in one place.
    void navigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
    void navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
    void webMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args);
    void newWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args);
    void processFailed(ICoreWebView2ProcessFailedEventArgs* args);
    void downloadStarting(ICoreWebView2DownloadStartingEventArgs* args);
    void moveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* args);

    std::string currentOrigin() const;

    int id_;
    PluginRegistrar& registrar_;
    EnvironmentStarter& starter_;
    std::function<std::wstring()> dataFolder_;
    std::shared_ptr<EventSink> messages_, loadingStates_, processFailures_;
    std::unique_ptr<WebView2Downloads> downloads_;
    HWND host_ = nullptr;
    HWND subclassedTopLevel_ = nullptr;
    Done pendingStart_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webView_;
    std::optional<std::uint32_t> background_;
    PopupPolicy popupPolicy_ = PopupPolicy::allow;
    EventRegistrationToken navigationStartingToken_{}, navigationCompletedToken_{}, webMessageToken_{},
        newWindowToken_{}, processFailedToken_{}, downloadStartingToken_{}, moveFocusToken_{};
    bool hasDownloadEvents_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastPageFailure_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    // Callbacks that come after the instance went find this expired and do nothing.
    std::shared_ptr<WebView2Instance*> self_;
};

}  // namespace veltrin::webview
