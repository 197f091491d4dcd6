#include "web_view/windows/web_view2_instance.h"

#include <commctrl.h>

#include "engine/windows/platform_view_focus.h"
#include "web_view/windows/com_callback.h"
#include "web_view/windows/uri_origin.h"
#include "web_view/windows/web_view2_texts.h"

namespace veltrin::webview {

namespace {

constexpr wchar_t kHostClass[] = L"VeltrinWebView2Host";
// Pages that keep failing: a second failure within this time shows the error view.
constexpr std::chrono::seconds kPageFailureWindow{60};

std::string channelPrefix(int id) { return "veltrin/web_view/" + std::to_string(id); }

void registerHostClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once the instance is attached
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);  // already registered by an earlier view: fine
}

template <class Interface, class Args, class Member>
ComPtr<Interface> eventHandler(const IID& iid, const std::shared_ptr<WebView2Instance*>& self, Member member) {
    std::weak_ptr<WebView2Instance*> weak = self;
    return makeHandler<Interface>(iid, [weak, member](auto*, Args* args) {
        if (auto alive = weak.lock(); alive && *alive) ((*alive)->*member)(args);
        return S_OK;
    });
}

}  // namespace

WebView2Instance::WebView2Instance(int id, PluginRegistrar& registrar, EnvironmentStarter& starter,
                                   std::function<std::wstring()> dataFolder)
    : id_(id),
      registrar_(registrar),
      starter_(starter),
      dataFolder_(std::move(dataFolder)),
      messages_(registrar.registry().eventSink(channelPrefix(id) + "/messages")),
      loadingStates_(registrar.registry().eventSink(channelPrefix(id) + "/loading_state")),
      processFailures_(registrar.registry().eventSink(channelPrefix(id) + "/stopped")),
      downloads_(std::make_unique<WebView2Downloads>(registrar.registry().eventSink(channelPrefix(id) + "/downloads"))),
      self_(std::make_shared<WebView2Instance*>(this)) {}

WebView2Instance::~WebView2Instance() {
    *self_ = nullptr;
    downloads_.reset();
    unsubscribe();
    if (controller_) controller_->Close();
    webView_.reset();
    controller_.reset();
    environment_.reset();
    if (subclassedTopLevel_) RemoveWindowSubclass(subclassedTopLevel_, &WebView2Instance::topLevelProcedure, 0);
    if (host_) {
        registrar_.platformViews().removePlatformView(id_);
        SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
        DestroyWindow(host_);
    }
    // A start still under way ends here: the view it was for is gone.
    if (pendingStart_) std::exchange(pendingStart_, nullptr)("The web view was disposed while it was starting");
}

bool WebView2Instance::createHostWindow() {
    if (host_) return true;
    HWND parent = static_cast<HWND>(registrar_.view());
    if (!parent) return false;
    registerHostClass();
    host_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!host_) return false;
    SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebView2Instance::hostProcedure));
    // The runtime draws where the host window is; it must hear when the top-level window moves.
    HWND top = GetAncestor(parent, GA_ROOT);
    if (top && SetWindowSubclass(top, &WebView2Instance::topLevelProcedure, 0, reinterpret_cast<DWORD_PTR>(this)))
        subclassedTopLevel_ = top;
    return true;
}

void WebView2Instance::initialize(Done done) {
    if (webView_) return done({});
    if (pendingStart_) return done("The web view is already starting");
    if (!createHostWindow()) return done("The web view could not be created: the application's window is missing");
    const std::wstring dataFolder = dataFolder_ ? dataFolder_() : std::wstring();
    if (dataFolder.empty())
        return done(
            "The web view could not be created: its data folder in the local application data could "
            "not be made");
    pendingStart_ = std::move(done);
    std::weak_ptr<WebView2Instance*> weak = self_;
    auto handler = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [weak](HRESULT result, ICoreWebView2Environment* environment) {
            if (auto alive = weak.lock(); alive && *alive) (*alive)->environmentReady(result, environment);
            return S_OK;
        });
    const HRESULT started = starter_.start(dataFolder, handler.get());
    // A failure may come back here and never through the handler (as with no runtime at all).
    if (FAILED(started)) finishStart(describeStartFailure(started));
}

void WebView2Instance::environmentReady(HRESULT result, ICoreWebView2Environment* environment) {
    if (!pendingStart_ || environment_) return;
    if (FAILED(result) || !environment) return finishStart(describeStartFailure(FAILED(result) ? result : E_FAIL));
    environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
    std::weak_ptr<WebView2Instance*> weak = self_;
    auto handler = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [weak](HRESULT r, ICoreWebView2Controller* controller) {
            if (auto alive = weak.lock(); alive && *alive) (*alive)->controllerReady(r, controller);
            return S_OK;
        });
    const HRESULT creating = environment_->CreateCoreWebView2Controller(host_, handler.get());
    if (FAILED(creating)) finishStart(describeStartFailure(creating));
}

void WebView2Instance::controllerReady(HRESULT result, ICoreWebView2Controller* controller) {
    if (!pendingStart_ || controller_) return;
    if (FAILED(result) || !controller) return finishStart(describeStartFailure(FAILED(result) ? result : E_FAIL));
    ComPtr<ICoreWebView2> webView;
    const HRESULT got = controller->get_CoreWebView2(webView.put());
    if (FAILED(got) || !webView) {
        controller->Close();
        return finishStart(describeStartFailure(FAILED(got) ? got : E_FAIL));
    }
    controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
    webView_ = std::move(webView);
    if (background_) setBackgroundColor(*background_);
    subscribe();
    // Hidden until the engine lays the platform view out and shows the host window.
    registrar_.platformViews().addPlatformView(id_, host_);
    fitToHost();
    finishStart({});
}

void WebView2Instance::finishStart(const std::string& error) {
    if (!error.empty()) {
        // Nothing of a failed start stays: a retry starts from the beginning.
        environment_.reset();
    }
    if (pendingStart_) std::exchange(pendingStart_, nullptr)(error);
}

void WebView2Instance::subscribe() {
    webView_->add_NavigationStarting(
        eventHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
            IID_ICoreWebView2NavigationStartingEventHandler, self_, &WebView2Instance::navigationStarting)
            .get(),
        &navigationStartingToken_);
    webView_->add_NavigationCompleted(
        eventHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
            IID_ICoreWebView2NavigationCompletedEventHandler, self_, &WebView2Instance::navigationCompleted)
            .get(),
        &navigationCompletedToken_);
    webView_->add_WebMessageReceived(
        eventHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebMessageReceivedEventArgs>(
            IID_ICoreWebView2WebMessageReceivedEventHandler, self_, &WebView2Instance::webMessageReceived)
            .get(),
        &webMessageToken_);
    webView_->add_NewWindowRequested(
        eventHandler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>(
            IID_ICoreWebView2NewWindowRequestedEventHandler, self_, &WebView2Instance::newWindowRequested)
            .get(),
        &newWindowToken_);
    webView_->add_ProcessFailed(
        eventHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
            IID_ICoreWebView2ProcessFailedEventHandler, self_, &WebView2Instance::processFailed)
            .get(),
        &processFailedToken_);
    // Downloads arrived with a later interface of the view; a runtime without it shows its own
    // download UI, which the page bridge's downloads never need.
    if (auto webView4 = webView_.query<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
        hasDownloadEvents_ = SUCCEEDED(webView4->add_DownloadStarting(
            eventHandler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2DownloadStartingEventArgs>(
                IID_ICoreWebView2DownloadStartingEventHandler, self_, &WebView2Instance::downloadStarting)
                .get(),
            &downloadStartingToken_));
    }
    controller_->add_MoveFocusRequested(
        eventHandler<ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2MoveFocusRequestedEventArgs>(
            IID_ICoreWebView2MoveFocusRequestedEventHandler, self_, &WebView2Instance::moveFocusRequested)
            .get(),
        &moveFocusToken_);
}

void WebView2Instance::unsubscribe() {
    if (webView_) {
        webView_->remove_NavigationStarting(navigationStartingToken_);
        webView_->remove_NavigationCompleted(navigationCompletedToken_);
        webView_->remove_WebMessageReceived(webMessageToken_);
        webView_->remove_NewWindowRequested(newWindowToken_);
        webView_->remove_ProcessFailed(processFailedToken_);
        if (hasDownloadEvents_)
            if (auto webView4 = webView_.query<ICoreWebView2_4>(IID_ICoreWebView2_4))
                webView4->remove_DownloadStarting(downloadStartingToken_);
    }
    if (controller_) controller_->remove_MoveFocusRequested(moveFocusToken_);
}

void WebView2Instance::fitToHost() {
    if (!controller_ || !host_) return;
    RECT client{};
    GetClientRect(host_, &client);
    controller_->put_Bounds(client);
    // The host's own flag: the engine shows and hides it, whatever its ancestors do.
    controller_->put_IsVisible((GetWindowLongPtrW(host_, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE);
}

LRESULT CALLBACK WebView2Instance::hostProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WebView2Instance*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && self->controller_) {
        switch (message) {
            case WM_WINDOWPOSCHANGED: {
                // The engine places and shows the host window with SetWindowPos.
                const auto* change = reinterpret_cast<const WINDOWPOS*>(lParam);
                if (!(change->flags & SWP_NOSIZE) || (change->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
                    self->fitToHost();
                if (!(change->flags & SWP_NOMOVE)) self->controller_->NotifyParentWindowPositionChanged();
                break;
            }
            case WM_SHOWWINDOW:
                self->controller_->put_IsVisible(wParam ? TRUE : FALSE);
                break;
            case WM_SETFOCUS: {
                // Focus given to the page area goes on into the page: by Tab (the engine's view
                // moves it on this thread while the key is down) onto its first element, by
                // Shift+Tab onto its last.
                COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
                if (GetKeyState(VK_TAB) < 0)
                    reason = GetKeyState(VK_SHIFT) < 0 ? COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS
                                                       : COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT;
                self->controller_->MoveFocus(reason);
                return 0;
            }
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WebView2Instance::topLevelProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                     DWORD_PTR data) {
    auto* self = reinterpret_cast<WebView2Instance*>(data);
    if ((message == WM_MOVE || message == WM_MOVING) && self && self->controller_)
        self->controller_->NotifyParentWindowPositionChanged();
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void WebView2Instance::setBackgroundColor(std::uint32_t argb) {
    background_ = argb;
    auto controller2 = controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2);
    if (!controller2) return;
    // The runtime takes only opaque or fully transparent backgrounds.
    const BYTE alpha = (argb >> 24) >= 0x80 ? 255 : 0;
    controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{alpha, static_cast<BYTE>((argb >> 16) & 0xFF),
                                                               static_cast<BYTE>((argb >> 8) & 0xFF),
                                                               static_cast<BYTE>(argb & 0xFF)});
}

void WebView2Instance::addDocumentCreatedScript(const std::string& script, Done done) {
    if (!webView_) return done("The web view is not initialised");
    auto shared = std::make_shared<Done>(std::move(done));
    auto handler = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, [shared](HRESULT result, LPCWSTR) {
            if (*shared)
                std::exchange(*shared, nullptr)(SUCCEEDED(result) ? std::string()
                                                                  : "The page script could not be added: " +
                                                                        describeStartFailure(result));
            return S_OK;
        });
    const HRESULT adding = webView_->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), handler.get());
    if (FAILED(adding) && *shared)
        std::exchange(*shared, nullptr)("The page script could not be added: " + describeStartFailure(adding));
}

bool WebView2Instance::loadUrl(const std::string& url, std::string* error) {
    if (!webView_) {
        if (error) *error = "The web view is not initialised";
        return false;
    }
    if (originOf(url).empty()) {
        if (error) *error = "Invalid URL: " + url;
        return false;
    }
    const HRESULT navigating = webView_->Navigate(widen(url).c_str());
    if (FAILED(navigating)) {
        if (error) *error = "The web view could not open " + url + ": " + describeStartFailure(navigating);
        return false;
    }
    return true;
}

void WebView2Instance::goBack() {
    BOOL can = FALSE;
    if (webView_ && SUCCEEDED(webView_->get_CanGoBack(&can)) && can) webView_->GoBack();
}

void WebView2Instance::reload() {
    if (webView_) webView_->Reload();
}

std::string WebView2Instance::currentOrigin() const {
    CoTaskString source;
    if (!webView_ || FAILED(webView_->get_Source(source.put()))) return {};
    return originOf(narrow(source.get()));
}

void WebView2Instance::navigationStarting(ICoreWebView2NavigationStartingEventArgs*) {
    loadingStates_->success("loading");
}

void WebView2Instance::navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
    // A navigation that ended without a page (stopped, or replaced by another) leaves the view
    // as it was; a failed one shows the runtime's error page.
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    BOOL success = TRUE;
    if (args) {
        args->get_IsSuccess(&success);
        if (!success) args->get_WebErrorStatus(&status);
    }
    const bool cancelled = !success && status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
    loadingStates_->success(cancelled ? "none" : "navigationCompleted");
}

void WebView2Instance::webMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!args) return;
    CoTaskString source, json;
    // The origin is the runtime's own record of the document that posted, never page data.
    if (FAILED(args->get_Source(source.put())) || FAILED(args->get_WebMessageAsJson(json.put())))
        return messages_->error("invalid-message", "The web view could not read a message a page posted");
    const std::string text = narrow(json.get());
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return messages_->error("invalid-message", "The page posted a value that is not JSON");
    Json event = Json::object();
    event["data"] = std::move(value);
    event["url"] = narrow(source.get());
    event["origin"] = originOf(event["url"].get<std::string>());
    messages_->success(std::move(event));
}

void WebView2Instance::newWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args) return;
    switch (popupPolicy_) {
        case PopupPolicy::deny:
            // Handled without a new view: nothing opens.
            args->put_Handled(TRUE);
            return;
        case PopupPolicy::sameWindow: {
            CoTaskString uri;
            args->put_Handled(TRUE);
            if (SUCCEEDED(args->get_Uri(uri.put())) && !uri.empty()) webView_->Navigate(uri.get());
            return;
        }
        case PopupPolicy::allow:
            return;  // the runtime opens its own window
    }
}

void WebView2Instance::processFailed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (args) args->get_ProcessFailedKind(&kind);
    const bool pageGone = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                          kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED && !pageGone) return;  // the runtime recovers
    if (pageGone) {
        // The page's process went once: load it again. Twice within a minute: give up.
        const auto now = clock_();
        const bool again = lastPageFailure_ && now - *lastPageFailure_ < kPageFailureWindow;
        lastPageFailure_ = now;
        if (!again) {
            reload();
            return;
        }
    }
    processFailures_->success(Json{{"message", describeProcessFailure()}});
}

void WebView2Instance::downloadStarting(ICoreWebView2DownloadStartingEventArgs* args) {
    if (downloads_) downloads_->started(args, currentOrigin());
}

void WebView2Instance::moveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* args) {
    if (!args) return;
    COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC;
    args->get_Reason(&reason);
    if (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC) return;
    // Tab past the page's last element (or Shift+Tab before its first) goes back to the toolbar,
    // on from the page's place in the view's focus order.
    args->put_Handled(TRUE);
    if (HWND view = static_cast<HWND>(registrar_.view())) {
        SetFocus(view);
        SendMessageW(view, platformViewFocusOutMessage(), reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT ? 1 : 0, 0);
    }
}

}  // namespace veltrin::webview
