#include "web_view/windows/web_view2_instance.h"

#include <string_view>
#include <utility>

#include <commctrl.h>

#include <cmath>

#include "engine/windows/platform_view_focus.h"
#include "plugin_names.h"
#include "web_view/windows/com_callback.h"
#include "web_view/windows/event_revoker.h"
#include "web_view/windows/uri_origin.h"
#include "web_view/windows/web_view2_failures.h"
#include "web_view/windows/web_view2_texts.h"

namespace events = veltrin::plugins::web_view_events;

namespace veltrin::webview {

namespace {

constexpr wchar_t kHostClass[] = L"VeltrinWebView2Host";

void registerHostClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once the instance is attached
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kHostClass;
    RegisterClassW(&wc);  // already registered by an earlier view: fine
}

Failure startFailed(const std::string& why) { return {"initialize-failed", why}; }

// The handler interface an add_ method takes, and the event arguments its Invoke is given.
template <class Add>
struct HandlerOf;
template <class Source, class H>
struct HandlerOf<HRESULT (STDMETHODCALLTYPE Source::*)(H*, EventRegistrationToken*)> {
    using Handler = H;
};
template <class Invoke>
struct ArgsOf;
template <class H, class Sender, class A>
struct ArgsOf<HRESULT (STDMETHODCALLTYPE H::*)(Sender*, A*)> {
    using Args = A;
};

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
      messages_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kMessages))),
      loadingStates_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kLoadingState))),
      stopped_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kStopped))),
      loadFailures_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kLoadFailed))),
      processFailures_(
          registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kProcessFailed))),
      responsiveness_(
          registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kResponsiveness))),
      externalLinks_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kExternalLinks))),
      controls_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kShortcutKeys))),
      postedMessages_(messages_),
      downloads_(std::make_unique<WebView2Downloads>(
          registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kDownloads)))),
      permissions_(std::make_unique<WebView2Permissions>(
          registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kPermissionRequests)))),
      find_(registrar.registry().eventSink(veltrin::plugins::webViewEventChannel(id, events::kFindResults))),
      self_(std::make_shared<WebView2Instance*>(this)) {}

WebView2Instance::~WebView2Instance() {
    *self_ = nullptr;
    for (auto& [id, done] : std::exchange(selectionReads_, {})) done(Failure{"web-view-gone", "The web view is gone"});
    downloads_.reset();
    subscriptions_.clear();
    find_.detach();
    if (controller_) controller_->Close();
    webView_.reset();
    controller_.reset();
    environment_.reset();
    if (subclassedTopLevel_)
        RemoveWindowSubclass(subclassedTopLevel_, &WebView2Instance::topLevelProcedure, subclassId());
    if (host_) {
        registrar_.platformViews().removePlatformView(id_);
        SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
        DestroyWindow(host_);
    }
    // A start still under way ends here: the view it was for is gone.
    if (pendingStart_)
        std::exchange(pendingStart_, nullptr)(startFailed("The web view was disposed while it was starting"));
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
    // Each view's own id: views on one window with the same procedure and id would share one
    // subclass, the last view's, and the others would hear nothing.
    if (top &&
        SetWindowSubclass(top, &WebView2Instance::topLevelProcedure, subclassId(), reinterpret_cast<DWORD_PTR>(this)))
        subclassedTopLevel_ = top;
    return true;
}

void WebView2Instance::initialize(Done done) {
    if (webView_) return done({});
    if (pendingStart_) return done(startFailed("The web view is already starting"));
    if (!createHostWindow())
        return done(startFailed("The web view could not be created: the application's window is missing"));
    const std::wstring dataFolder = dataFolder_ ? dataFolder_() : std::wstring();
    if (dataFolder.empty())
        return done(
            startFailed("The web view could not be created: its data folder in the local application data could "
                        "not be made"));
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
    if (FAILED(started)) finishStart(startFailed(describeStartFailure(started)));
}

void WebView2Instance::environmentReady(HRESULT result, ICoreWebView2Environment* environment) {
    if (!pendingStart_ || environment_) return;
    if (FAILED(result) || !environment)
        return finishStart(startFailed(describeStartFailure(FAILED(result) ? result : E_FAIL)));
    environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
    std::weak_ptr<WebView2Instance*> weak = self_;
    auto handler = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [weak](HRESULT r, ICoreWebView2Controller* controller) {
            if (auto alive = weak.lock(); alive && *alive) (*alive)->controllerReady(r, controller);
            return S_OK;
        });
    const HRESULT creating = environment_->CreateCoreWebView2Controller(host_, handler.get());
    if (FAILED(creating)) finishStart(startFailed(describeStartFailure(creating)));
}

void WebView2Instance::controllerReady(HRESULT result, ICoreWebView2Controller* controller) {
    if (!pendingStart_ || controller_) return;
    if (FAILED(result) || !controller)
        return finishStart(startFailed(describeStartFailure(FAILED(result) ? result : E_FAIL)));
    ComPtr<ICoreWebView2> webView;
    const HRESULT got = controller->get_CoreWebView2(webView.put());
    if (FAILED(got) || !webView) {
        controller->Close();
        return finishStart(startFailed(describeStartFailure(FAILED(got) ? got : E_FAIL)));
    }
    controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
    webView_ = std::move(webView);
    if (background_) setBackgroundColor(*background_);
    // Before any page: the application's own scripts and first navigation come after it.
    auto ignored = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
    webView_->AddScriptToExecuteOnDocumentCreated(widen(refusedLinkScript()).c_str(), ignored.get());
    // A page that cannot load shows the application's error view, not the runtime's page.
    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webView_->get_Settings(settings.put())) && settings) {
        settings->put_IsBuiltInErrorPageEnabled(FALSE);
        // A product's window opens no developer tools (F12, Ctrl+Shift+I) unless built for it.
#ifdef VELTRIN_DEV_TOOLS
        settings->put_AreDevToolsEnabled(TRUE);
#else
        settings->put_AreDevToolsEnabled(FALSE);
#endif
    }
    subscribe();
    find_.attach(webView_.get(), environment_.get());
    // Hidden until the engine lays the platform view out and shows the host window.
    registrar_.platformViews().addPlatformView(id_, host_);
    fitToHost();
    finishStart(Status());
}

Status WebView2Instance::setDevToolsEnabled(bool enabled) {
    ComPtr<ICoreWebView2Settings> settings;
    if (!webView_ || FAILED(webView_->get_Settings(settings.put())) || !settings ||
        FAILED(settings->put_AreDevToolsEnabled(enabled ? TRUE : FALSE)))
        return Failure{"not-implemented", "The runtime's settings cannot be changed"};
    return {};
}

void WebView2Instance::finishStart(Status outcome) {
    // Nothing of a failed start stays: a retry starts from the beginning.
    if (!outcome) environment_.reset();
    if (pendingStart_) std::exchange(pendingStart_, nullptr)(std::move(outcome));
}

void WebView2Instance::subscribe() {
    // One event of `source`, handled by `member` while the instance lives; its revoker is kept.
    auto on = [this](const auto& source, auto add, auto remove, const IID& iid, auto member) {
        using Handler = typename HandlerOf<decltype(add)>::Handler;
        using Args = typename ArgsOf<decltype(&Handler::Invoke)>::Args;
        subscriptions_.push_back(
            EventRevoker::subscribe(source, add, remove, eventHandler<Handler, Args>(iid, self_, member)));
        return static_cast<bool>(subscriptions_.back());
    };
    on(webView_, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
       IID_ICoreWebView2NavigationStartingEventHandler, &WebView2Instance::navigationStarting);
    on(webView_, &ICoreWebView2::add_FrameNavigationStarting, &ICoreWebView2::remove_FrameNavigationStarting,
       IID_ICoreWebView2NavigationStartingEventHandler, &WebView2Instance::frameNavigationStarting);
    on(webView_, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
       IID_ICoreWebView2NavigationCompletedEventHandler, &WebView2Instance::navigationCompleted);
    on(webView_, &ICoreWebView2::add_FrameNavigationCompleted, &ICoreWebView2::remove_FrameNavigationCompleted,
       IID_ICoreWebView2NavigationCompletedEventHandler, &WebView2Instance::frameNavigationCompleted);
    on(webView_, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
       IID_ICoreWebView2WebMessageReceivedEventHandler, &WebView2Instance::webMessageReceived);
    on(webView_, &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
       IID_ICoreWebView2NewWindowRequestedEventHandler, &WebView2Instance::newWindowRequested);
    on(webView_, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
       IID_ICoreWebView2ProcessFailedEventHandler, &WebView2Instance::processFailed);
    on(webView_, &ICoreWebView2::add_PermissionRequested, &ICoreWebView2::remove_PermissionRequested,
       IID_ICoreWebView2PermissionRequestedEventHandler, &WebView2Instance::permissionRequested);
    // Downloads arrived with a later interface of the view; a runtime without it shows its own
    // download UI, which the page bridge's downloads never need.
    if (auto webView4 = webView_.query<ICoreWebView2_4>(IID_ICoreWebView2_4))
        on(webView4, &ICoreWebView2_4::add_DownloadStarting, &ICoreWebView2_4::remove_DownloadStarting,
           IID_ICoreWebView2DownloadStartingEventHandler, &WebView2Instance::downloadStarting);
    // The runtime's own launch of other programs (from 1.0.1823): decided there, with the
    // origin of the document that asked, frames included, and the runtime's word on the gesture.
    if (auto webView18 = webView_.query<ICoreWebView2_18>(IID_ICoreWebView2_18))
        hasLaunchEvents_ =
            on(webView18, &ICoreWebView2_18::add_LaunchingExternalUriScheme,
               &ICoreWebView2_18::remove_LaunchingExternalUriScheme,
               IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler, &WebView2Instance::launchingExternalUriScheme);
    // The context menu's own event (from 1.0.1189); an older runtime keeps its whole menu.
    if (auto webView11 = webView_.query<ICoreWebView2_11>(IID_ICoreWebView2_11))
        on(webView11, &ICoreWebView2_11::add_ContextMenuRequested, &ICoreWebView2_11::remove_ContextMenuRequested,
           IID_ICoreWebView2ContextMenuRequestedEventHandler, &WebView2Instance::contextMenuRequested);
    on(controller_, &ICoreWebView2Controller::add_MoveFocusRequested,
       &ICoreWebView2Controller::remove_MoveFocusRequested, IID_ICoreWebView2MoveFocusRequestedEventHandler,
       &WebView2Instance::moveFocusRequested);
    on(controller_, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
       &ICoreWebView2Controller::remove_AcceleratorKeyPressed, IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
       &WebView2Instance::acceleratorKeyPressed);
    on(controller_, &ICoreWebView2Controller::add_ZoomFactorChanged, &ICoreWebView2Controller::remove_ZoomFactorChanged,
       IID_ICoreWebView2ZoomFactorChangedEventHandler, &WebView2Instance::zoomFactorChanged);
}

void WebView2Instance::fitToHost() {
    if (!controller_ || !host_ || minimized_) return;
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
                self->controller_->put_IsVisible(wParam && !self->minimized_ ? TRUE : FALSE);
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
    if (message == WM_SIZE && self) {
        // Minimised, the page is hidden, not sized to nothing: it would reflow to zero width and
        // back (its layout and scroll position jumping) and go on rendering unseen. The sizes the
        // window's content gets meanwhile are passed over; the restore fits it again.
        const bool minimized = wParam == SIZE_MINIMIZED;
        if (minimized && !self->minimized_) {
            self->minimized_ = true;
            if (self->controller_) self->controller_->put_IsVisible(FALSE);
        }
        if (minimized || !self->minimized_) return DefSubclassProc(hwnd, message, wParam, lParam);
        self->minimized_ = false;
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        self->fitToHost();
        return result;
    }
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
    auto scriptFailed = [](HRESULT result) {
        return Failure{"script-failed", "The page script could not be added: " + describeStartFailure(result)};
    };
    auto shared = std::make_shared<Done>(std::move(done));
    auto handler = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [shared, scriptFailed](HRESULT result, LPCWSTR) {
            if (*shared) std::exchange(*shared, nullptr)(SUCCEEDED(result) ? Status() : scriptFailed(result));
            return S_OK;
        });
    const HRESULT adding = webView_->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), handler.get());
    if (FAILED(adding) && *shared) std::exchange(*shared, nullptr)(scriptFailed(adding));
}

Status WebView2Instance::loadUrl(const std::string& url) {
    if (originOf(url).empty()) return Failure{"load-failed", "Invalid URL: " + url};
    const HRESULT navigating = webView_->Navigate(widen(url).c_str());
    if (FAILED(navigating))
        return Failure{"load-failed", "The web view could not open " + url + ": " + describeStartFailure(navigating)};
    return {};
}

void WebView2Instance::goBack() {
    BOOL can = FALSE;
    if (webView_ && SUCCEEDED(webView_->get_CanGoBack(&can)) && can) webView_->GoBack();
}

void WebView2Instance::reload() {
    if (webView_) webView_->Reload();
}

void WebView2Instance::tryClose() {
    constexpr auto kAnswerTime = std::chrono::seconds(5);
    const auto now = std::chrono::steady_clock::now();
    if (!webView_ || (closeAsked_ && now - *closeAsked_ > kAnswerTime)) return allowClose();
    closeAsked_ = now;
    if (FAILED(webView_->Navigate(L"about:blank"))) allowClose();
}

void WebView2Instance::allowClose() {
    closeAsked_.reset();
    registrar_.registry().eventSink(veltrin::plugins::webViewEventChannel(id_, events::kCloseAllowed))->success(Json());
}

std::string WebView2Instance::currentOrigin() const {
    CoTaskString source;
    if (!webView_ || FAILED(webView_->get_Source(source.put()))) return {};
    return originOf(narrow(source.get()));
}

void WebView2Instance::navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = TRUE;
    UINT64 navigation = 0;
    if (args) {
        args->get_IsSuccess(&success);
        args->get_NavigationId(&navigation);
    }
    // Another program's address: the page never left, and nothing loaded.
    if (endExternalNavigation(navigation)) return;
    std::string url;
    if (auto it = navigations_.find(navigation); it != navigations_.end()) {
        url = std::move(it->second);
        navigations_.erase(it);
    }
    const bool downloaded = std::exchange(navigationDownloaded_, false);
    // The runtime tells of the new document only with the completion: the one before it is gone
    // by then, and what it was still sending with it.
    auto arrived = [this] {
        // A document that does not answer is gone with it too.
        pageAnswers();
        loadingStates_->success(plugins::wireName(plugins::LoadingState::committed));
        loadingStates_->success(plugins::wireName(plugins::LoadingState::navigationCompleted));
    };
    if (success) return arrived();
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    args->get_WebErrorStatus(&status);
    // A newer navigation took this one's place (the runtime tells of its start before this
    // one's cancelled end): the newest decides what shows, and it is still loading.
    if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED && !navigations_.empty() &&
        navigations_.rbegin()->first > navigation) {
        navigationDownloaded_ = downloaded;
        return;
    }
    int httpStatus = 0;
    if (auto args2 =
            ComPtr<ICoreWebView2NavigationCompletedEventArgs>::retain(args)
                .query<ICoreWebView2NavigationCompletedEventArgs2>(IID_ICoreWebView2NavigationCompletedEventArgs2))
        args2->get_HttpStatusCode(&httpStatus);
    const auto failure = downloaded ? std::nullopt : loadFailureFor(status, httpStatus);
    if (!failure) {
        // Cancelled, or turned into a download: the view stays as it was. Answered with an
        // error status: that page is the site's own.
        const bool pageArrived = !downloaded && status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
        if (pageArrived) return arrived();
        return loadingStates_->success(plugins::wireName(plugins::LoadingState::none));
    }
    if (url.empty()) {
        CoTaskString source;
        if (webView_ && SUCCEEDED(webView_->get_Source(source.put()))) url = narrow(source.get());
    }
    loadFailures_->success(Json{{"url", url},
                                {"kind", plugins::wireName(failure->kind)},
                                {"message", failure->message},
                                {"status", static_cast<int>(status)}});
    // The application shows its error view in place of a page that never came.
    loadingStates_->success(plugins::wireName(plugins::LoadingState::none));
}

void WebView2Instance::webMessageReceived(ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!args) return;
    CoTaskString source;
    // The origin is the runtime's own record of the document that posted, never page data; it
    // is read first, so that a sender the application does not take messages from costs nothing.
    if (FAILED(args->get_Source(source.put())))
        return messages_->error("invalid-message", "The web view could not read a message a page posted");
    const std::string url = narrow(source.get());
    const std::string origin = originOf(url);
    CoTaskString json;
    if (FAILED(args->get_WebMessageAsJson(json.put())))
        return messages_->error("invalid-message", "The web view could not read a message a page posted");
    // Our own page scripts' short reports (Ctrl+wheel, links to local files) come from every page
    // shown, the sign-in page of another origin too: a short message is read to tell them apart.
    constexpr std::size_t kMaxPageInputUnits = 4096;
    const std::wstring_view text = json.get() ? std::wstring_view(json.get()) : std::wstring_view();
    std::string utf8;
    if (text.size() <= kMaxPageInputUnits) {
        utf8 = narrow(json.get());
        Json value = Json::parse(utf8, nullptr, false);
        if (PageControls::isPageInput(value)) {
            if (value[PageControls::kPageInputKey] == "refusedLink") return refusedLink(value);
            return controls_.pageInput(value);
        }
    }
    if (!senders_.taken(origin)) return postedMessages_.refuse(plugins::web_view_events::kUntrustedSender, origin);
    if (static_cast<double>(text.size()) > kMaxMessageUnits)
        return postedMessages_.refuse(plugins::web_view_events::kMessageTooLarge, origin);
    if (text.size() > kMaxPageInputUnits) utf8 = narrow(json.get());
    // A piece of a download is answered once taken, so the page sends the next one only then.
    if (auto answer = pieceTakenAnswer(std::string_view(utf8).substr(0, 256)); answer && webView_)
        webView_->PostWebMessageAsJson(widen(*answer).c_str());
    // Parsed on a worker: a download of tens of megabytes takes a good part of a second. The
    // text moves there as it is, not copied once more.
    auto owned = std::make_shared<std::string>(std::move(utf8));
    const std::size_t length = owned->size();
    postedMessages_.add({std::shared_ptr<const char>(owned, owned->c_str()), length}, {}, origin, url);
}

void WebView2Instance::processFailed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (args) args->get_ProcessFailedKind(&kind);
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
        // The runtime itself is gone: this view can show nothing more.
        stopped_->success(Json{{"message", describeProcessFailure()}});
        return;
    }
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) return pageUnresponsive();
    std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;
    if (auto args2 =
            ComPtr<ICoreWebView2ProcessFailedEventArgs>::retain(args).query<ICoreWebView2ProcessFailedEventArgs2>(
                IID_ICoreWebView2ProcessFailedEventArgs2)) {
        COREWEBVIEW2_PROCESS_FAILED_REASON told = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
        if (SUCCEEDED(args2->get_Reason(&told))) reason = told;
    }
    // The page's process: the application decides whether to load the page again. A page that
    // was not answering is gone with it.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) pageAnswers();
    if (auto why = pageProcessFailureFor(kind, reason))
        processFailures_->success(Json{{"reason", plugins::wireName(*why)}});
}

void WebView2Instance::pageUnresponsive() {
    if (unresponsive_ || !webView_) return;
    unresponsive_ = true;
    responsiveness_->success(Json{{"responsive", false}});
    std::weak_ptr<WebView2Instance*> weak = self_;
    auto answered = makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler, [weak](HRESULT, LPCWSTR) {
            // Whatever the outcome (the page ran it, or the page went and a new one took its
            // place), the page's process is taking work again.
            if (auto alive = weak.lock(); alive && *alive) (*alive)->pageAnswers();
            return S_OK;
        });
    // Without the script nothing could tell when the page answers again: nothing is claimed.
    if (FAILED(webView_->ExecuteScript(L"0", answered.get()))) pageAnswers();
}

void WebView2Instance::selectedText(TextDone done) {
    const int id = nextSelectionRead_++;
    selectionReads_.emplace(id, std::move(done));
    std::weak_ptr<WebView2Instance*> weak = self_;
    auto answered = makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler, [weak, id](HRESULT result, LPCWSTR json) {
            auto alive = weak.lock();
            if (!alive || !*alive) return S_OK;
            WebView2Instance* self = *alive;
            auto it = self->selectionReads_.find(id);
            if (it == self->selectionReads_.end()) return S_OK;
            TextDone reply = std::move(it->second);
            self->selectionReads_.erase(it);
            // The script's value comes as JSON: a string, or null on a page that has none.
            Json value = SUCCEEDED(result) ? Json::parse(narrow(json), nullptr, false) : Json();
            if (FAILED(result) || value.is_discarded())
                reply(Failure{"script-failed", "The page did not say what it has selected"});
            else
                reply(value.is_string() ? value.get<std::string>() : std::string());
            return S_OK;
        });
    if (!webView_ ||
        FAILED(webView_->ExecuteScript(L"String(window.getSelection ? window.getSelection() : '')", answered.get()))) {
        auto it = selectionReads_.find(id);
        if (it == selectionReads_.end()) return;
        TextDone reply = std::move(it->second);
        selectionReads_.erase(it);
        reply(Failure{"script-failed", "The page's selection cannot be read"});
    }
}

void WebView2Instance::pageAnswers() {
    if (!unresponsive_) return;
    unresponsive_ = false;
    responsiveness_->success(Json{{"responsive", true}});
}

void WebView2Instance::downloadStarting(ICoreWebView2DownloadStartingEventArgs* args) {
    // A frame's own navigation that became a download is the frame's, decided by its side (the
    // server whose answer it is), never by the page around it.
    std::string uri;
    if (ComPtr<ICoreWebView2DownloadOperation> operation;
        args && SUCCEEDED(args->get_DownloadOperation(operation.put())) && operation) {
        CoTaskString address;
        if (SUCCEEDED(operation->get_Uri(address.put()))) uri = narrow(address.get());
    }
    const bool frame = takeFrameNavigation(uri);
    // A navigation of the page whose answer is a file ends without a page; that is no failure.
    if (!frame && !navigations_.empty()) navigationDownloaded_ = true;
    if (downloads_) downloads_->started(args, frame ? originOf(uri) : currentOrigin(), frame);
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

namespace veltrin::webview {

void WebView2Instance::acceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    controls_.acceleratorKeyPressed(args);
}

void WebView2Instance::setShortcutKeys(std::vector<ShortcutChord> chords, Done done) {
    controls_.setShortcutKeys(std::move(chords));
    if (!webView_) return done({});
    if (!controls_.wantsWheel()) {
        // The wheel is the runtime's again (documents that already run the script keep it
        // until they are left; its steps are no longer taken).
        if (pageInputScriptId_) webView_->RemoveScriptToExecuteOnDocumentCreated(pageInputScriptId_->c_str());
        pageInputScriptId_.reset();
        setRuntimeZoomControl(true);
        return done({});
    }
    if (pageInputScriptId_ || addingPageInputScript_) return done({});
    addingPageInputScript_ = true;
    std::weak_ptr<WebView2Instance*> weak = self_;
    auto shared = std::make_shared<Done>(std::move(done));
    auto handler = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [weak, shared](HRESULT result, LPCWSTR id) {
            if (auto alive = weak.lock(); alive && *alive) {
                WebView2Instance& self = **alive;
                self.addingPageInputScript_ = false;
                // Without the script the runtime keeps its own Ctrl+wheel zoom: better than none.
                if (SUCCEEDED(result) && self.controls_.wantsWheel()) {
                    self.pageInputScriptId_ = id ? std::wstring(id) : std::wstring();
                    self.setRuntimeZoomControl(false);
                }
            }
            if (*shared) std::exchange(*shared, nullptr)({});
            return S_OK;
        });
    const HRESULT adding =
        webView_->AddScriptToExecuteOnDocumentCreated(widen(PageControls::pageInputScript()).c_str(), handler.get());
    if (FAILED(adding)) {
        addingPageInputScript_ = false;
        if (*shared) std::exchange(*shared, nullptr)({});
    }
}

void WebView2Instance::setRuntimeZoomControl(bool enabled) {
    runtimeZoomControl_ = enabled;
    ComPtr<ICoreWebView2Settings> settings;
    if (webView_ && SUCCEEDED(webView_->get_Settings(settings.put())) && settings)
        settings->put_IsZoomControlEnabled(enabled ? TRUE : FALSE);
}

Status WebView2Instance::setZoomFactor(double factor) {
    // Known before the runtime reports the change, so that the report is not taken for a drop.
    const std::optional<double> before = std::exchange(zoomFactor_, factor);
    if (FAILED(controller_->put_ZoomFactor(factor))) {
        zoomFactor_ = before;
        return Failure{"invalid-argument", "The web view refused the zoom factor " + std::to_string(factor)};
    }
    double taken = factor;
    if (SUCCEEDED(controller_->get_ZoomFactor(&taken))) zoomFactor_ = taken;
    return {};
}

void WebView2Instance::zoomFactorChanged(IUnknown*) {
    // While the zoom is the application's alone, the runtime still drops it at times (after a
    // cancelled navigation, on some reloads): the page keeps the level the user chose.
    if (!controller_ || !zoomFactor_ || runtimeZoomControl_) return;
    double now = *zoomFactor_;
    if (SUCCEEDED(controller_->get_ZoomFactor(&now)) && std::abs(now - *zoomFactor_) > 1e-9)
        controller_->put_ZoomFactor(*zoomFactor_);
}

void WebView2Instance::print() {
    if (!webView_) return;
    // The runtime's own print dialog, the one a page's window.print() opens.
    if (auto webView16 = webView_.query<ICoreWebView2_16>(IID_ICoreWebView2_16))
        if (SUCCEEDED(webView16->ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER))) return;
    auto ignored = makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
    webView_->ExecuteScript(L"window.print();", ignored.get());
}

}  // namespace veltrin::webview
