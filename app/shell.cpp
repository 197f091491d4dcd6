#include "shell.h"

#include "download_bridge_script.h"
#include "download_receiver.h"
#include "engine/material/material.h"
#include "error_view.h"
#include "home_address.h"
#include "toolbar.h"
#include "uri.h"
#include "url_launcher/url_launcher_client.h"

namespace veltrin::app {

std::unique_ptr<State> WindowsErpShell::createState() const {
    return std::make_unique<internal::WindowsErpShellState>();
}

namespace internal {

namespace {
constexpr Color kPageBackground{0xFFFFFFFF};
constexpr Color kProgressIndicator{0xFF00A89D};
constexpr Color kProgressTrack{0xFFE6EEF9};
constexpr double kProgressHeight = 4;
}  // namespace

WindowsErpShellState::WindowsErpShellState() : _controller(std::make_unique<plugins::WebViewController>()) {}

void WindowsErpShellState::initState() { detach(_initialize()); }

Task<void> WindowsErpShellState::_initialize() {
    auto keepAlive = shared_from_this();
    if (_running || !mounted()) co_return;
    _running = true;
    if (_errorText) {
        // A retry. The failed web view may be half made; start over with a new one, and let go
        // of what the failed run subscribed, so nothing is subscribed twice.
        setState([&] {
            _errorText.reset();
            _isLoading = true;
            _isReady = false;
        });
        if (_messageSubscription) _messageSubscription->cancel();
        _messageSubscription.reset();
        if (downloadSubscription_) downloadSubscription_->cancel();
        downloadSubscription_.reset();
        if (failureSubscription_) failureSubscription_->cancel();
        failureSubscription_.reset();
        detach(_controller->dispose());
        _controller = std::make_unique<plugins::WebViewController>();
    }
    plugins::WebViewController& controller = *_controller;
    std::exception_ptr failure;
    try {
        co_await controller.initialize();
        co_await controller.setBackgroundColor(kPageBackground);
        co_await controller.setPopupWindowPolicy(plugins::PopupWindowPolicy::deny);
        auto registering = controller.addScriptToExecuteOnDocumentCreated(std::string(downloadBridgeScript()));
        co_await registering;
        _messageSubscription = controller.webMessage().listen(
            [this](plugins::WebMessage message) {
                // Only documents of the web application itself may save files; a page of any
                // other site the web view ends up showing is ignored.
                if (!sameOrigin(message.origin, kHomeAddress)) return;
                detach(_handleWindowsDownload(std::move(message.data)));
            },
            [](std::exception_ptr) { /* a message the web view could not decode: nothing to show */ });
        downloadSubscription_ =
            controller.downloadEvents().listen([this](const Json& event) { detach(handleWebViewDownload(event)); });
        // A web view that stopped for good shows the error view; Retry starts a new one.
        failureSubscription_ = controller.processFailures().listen([this](std::string text) {
            if (!mounted() || _errorText) return;
            setState([&] {
                _errorText = std::move(text);
                _isReady = false;
                _isLoading = false;
            });
        });
        controller.loadingState().listen([this](plugins::LoadingState state) {
            if (!mounted()) return;
            setState([&] { _isLoading = state == plugins::LoadingState::loading; });
        });
        auto loading = controller.loadUrl(kHomeAddress);
        co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    _running = false;
    if (!mounted()) co_return;
    if (failure) {
        std::string text = describeError(failure);
        setState([&] {
            _errorText = text;
            _isLoading = false;
        });
    } else {
        setState([&] { _isReady = true; });
    }
}

Task<void> WindowsErpShellState::_openExternal() {
    parseUri(kHomeAddress);  // an address that is not one fails here, before the launcher
    auto launching = plugins::launchUrl(kHomeAddress, plugins::LaunchMode::externalApplication);
    co_await launching;
}

Task<void> WindowsErpShellState::_handleWindowsDownload(Json message) {
    auto keepAlive = shared_from_this();
    std::string notice;
    try {
        Json value = message.is_string() ? Json::parse(message.get<std::string>()) : std::move(message);
        if (!value.is_object()) co_return;
        auto type = value.find("type");
        if (type == value.end() || !type->is_string() || type->get<std::string>() != "download") co_return;
        // The working copy takes the message's place: a large download is not held twice.
        Json copy = std::move(value);
        auto saving = _saveWindowsDownload(std::move(copy));
        std::string path = co_await saving;
        notice = "Downloaded to " + path;
    } catch (...) {
        notice = "Download failed: " + describeDownloadFailure(std::current_exception());
    }
    if (!mounted()) co_return;
    showNotice(notice);
}

Task<void> WindowsErpShellState::handleWebViewDownload(Json event) {
    auto keepAlive = shared_from_this();
    const std::string kind = event.value("kind", std::string());
    const int id = event.value("downloadId", -1);
    // Keep the controller this download belongs to: a retry may replace the screen's one.
    plugins::WebViewController& controller = *_controller;
    std::string notice;
    try {
        if (kind == "started") {
            // The same rule as for the page bridge: only the web application's own pages may
            // put files into the Downloads folder.
            if (!sameOrigin(event.value("origin", std::string()), kHomeAddress)) {
                auto refusing = controller.cancelDownload(id);
                co_await refusing;
                co_return;
            }
            std::string suggested = event.value("suggestedName", std::string());
            std::string temporary;
            std::exception_ptr failure;
            try {
                auto preparing = prepareWebViewDownload();
                temporary = co_await preparing;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                auto cancelling = controller.cancelDownload(id);
                co_await cancelling;
                std::rethrow_exception(failure);
            }
            webViewDownloads_[id] = WebViewDownload{temporary, std::move(suggested)};
            auto destining = controller.setDownloadDestination(id, temporary);
            co_await destining;
            co_return;
        }
        auto entry = webViewDownloads_.find(id);
        if (entry == webViewDownloads_.end()) co_return;  // refused, or not ours
        const WebViewDownload download = entry->second;
        webViewDownloads_.erase(entry);
        if (kind == "finished") {
            auto finishing = finishWebViewDownload(download.temporaryPath, download.suggestedName);
            std::string path = co_await finishing;
            notice = "Downloaded to " + path;
        } else if (kind == "failed") {
            auto discarding = discardWebViewDownload(download.temporaryPath);
            co_await discarding;
            notice = "Download failed: " + event.value("message", std::string("the web view gave up the download"));
        } else {
            co_return;
        }
    } catch (...) {
        notice = "Download failed: " + describeDownloadFailure(std::current_exception());
    }
    if (notice.empty() || !mounted()) co_return;
    showNotice(notice);
}

void WindowsErpShellState::showNotice(const std::string& text) {
    if (auto* scaffold = findStateBelow<material::ScaffoldState>()) scaffold->showNotice(text);
}

WidgetRef WindowsErpShellState::build(BuildContext&) {
    WidgetRef content;
    if (_errorText) {
        content = make<ErrorView>(*_errorText, [this] { detach(_initialize()); });
    } else if (_isReady) {
        content = _controller->view();
    } else {
        content = make<Center>(make<material::CircularProgressIndicator>());
    }
    std::vector<WidgetRef> rows{make<DesktopToolbar>([this] { detach(_controller->goBack()); },
                                                     [this] { detach(_controller->reload()); },
                                                     [this] { detach(_openExternal()); })};
    if (_isLoading)
        rows.push_back(material::linearProgressIndicator(kProgressHeight, kProgressIndicator, kProgressTrack));
    rows.push_back(make<Expanded>(content));
    return make<material::Scaffold>(column(std::move(rows), MainAxisSize::max, CrossAxisAlignment::stretch));
}

void WindowsErpShellState::dispose() {
    if (_messageSubscription) _messageSubscription->cancel();
    if (downloadSubscription_) downloadSubscription_->cancel();
    if (failureSubscription_) failureSubscription_->cancel();
    detach(_controller->dispose());
}

}  // namespace internal
}  // namespace veltrin::app
