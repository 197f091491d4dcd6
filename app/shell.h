#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/stream.h"
#include "engine/task.h"
#include "engine/widgets/framework.h"
#include "web_view/web_view_client.h"

namespace veltrin::app {

// The application's only screen: toolbar, progress bar and the web session.
class WindowsErpShell : public StatefulWidget {
public:
    std::unique_ptr<State> createState() const override;
};

namespace internal {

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
    // Takes one message from a page: saves a download and shows where it went.
    Task<void> _handleWindowsDownload(Json message);
    // Takes one event of the web view's own downloads: gives the download its place in the
    // Downloads folder, names the finished file, or reports the failure.
    Task<void> handleWebViewDownload(Json event);

    // Read by tests.
    bool isReady() const { return _isReady; }
    bool isLoading() const { return _isLoading; }
    const std::optional<std::string>& errorText() const { return _errorText; }
    plugins::WebViewController& controller() { return *_controller; }

private:
    void showNotice(const std::string& text);

    std::unique_ptr<plugins::WebViewController> _controller;
    bool _isReady = false;
    bool _isLoading = true;
    std::optional<std::string> _errorText;
    std::optional<Subscription> _messageSubscription;
    std::optional<Subscription> downloadSubscription_;
    std::optional<Subscription> failureSubscription_;
    // The web view's downloads under way, by download: where the bytes go meanwhile, and the
    // name the server or page suggested.
    struct WebViewDownload {
        std::string temporaryPath;
        std::string suggestedName;
    };
    std::map<int, WebViewDownload> webViewDownloads_;
    bool _running = false;
};

}  // namespace internal
}  // namespace veltrin::app
