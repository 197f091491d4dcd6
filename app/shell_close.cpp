// Closing the window: nothing under way is dropped unasked. A download still crossing asks the
// user first; then the page itself is asked, as a browser asks it (its beforeunload handler may
// ask the user whether to leave), and the window closes only when the page lets it go.
#include "download_file_names.h"
#include "engine/engine.h"
#include "shell.h"
#include "window_manager/window_manager_client.h"

namespace veltrin::app::internal {

void WindowsErpShellState::watchCloseRequests() {
    if (!Engine::hasCurrent()) return;
    closeSubscription_ =
        plugins::WindowManager::closeRequests(Engine::current().registry()).listen([this](const Json&) {
            if (mounted()) requestClose();
        });
    // A window manager that cannot hold the close (an older plug-in) closes as before.
    detach(quietly(plugins::WindowManager().setPreventClose(true)));
}

void WindowsErpShellState::requestClose() {
    // Asked already: the question shows, or the page is deciding.
    if (closeQuestion_ || closing_) return;
    if (downloadsUnderWay()) {
        recordNoticeForTests(kCloseWhileDownloading);
        setState([&] { closeQuestion_ = true; });
        return;
    }
    detach(askPageToClose());
}

void WindowsErpShellState::answerCloseQuestion(bool closeAnyway) {
    if (!closeQuestion_) return;
    setState([&] { closeQuestion_ = false; });
    if (closeAnyway) detach(askPageToClose());
}

Task<void> WindowsErpShellState::askPageToClose() {
    auto keepAlive = shared_from_this();
    const std::shared_ptr<plugins::WebViewController> controller = _controller;
    // No page to ask (still starting, or the error view shows): nothing of the user's is there.
    if (!_isReady || _errorText || !controller->isInitialized()) {
        closeWindow();
        co_return;
    }
    closing_ = true;
    bool asked = true;
    try {
        auto asking = controller->tryClose();
        co_await asking;
    } catch (...) {
        asked = false;  // a web view that cannot ask its page closes as it did before
    }
    // The page's answer comes as closeAllowed (listenToPage); "stay" comes as nothing, and the
    // next close asks again.
    closing_ = false;
    if (!asked && mounted()) closeWindow();
}

void WindowsErpShellState::closeWindow() {
    // Closed anyway with downloads under way: they end with the window, and the notice says
    // which (the partial files go, as a cancel's do).
    for (const DownloadUnderWay& download : shownDownloads()) {
        showNotice("Download cancelled: " + _safeFileName(download.name));
        download.cancel();
    }
    detach(quietly(plugins::WindowManager().close()));
}

}  // namespace veltrin::app::internal
