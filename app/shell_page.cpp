// The shell around the page: the window's shortcut keys, the page's zoom, and what the page asks
// of the window (new windows, permissions, its yes to closing).
#include "engine/material/material.h"
#include "external_links.h"
#include "home_address.h"
#include "managed_settings.h"
#include "new_window_offer.h"
#include "permission_questions.h"
#include "shell.h"
#include "trusted_origins.h"
#include "zoom_levels.h"

namespace veltrin::app::internal {

namespace {
constexpr const char* kZoomNotice = "zoom";
}  // namespace

void WindowsErpShellState::listenToPage(plugins::WebViewController& controller) {
    pageSubscriptions_.push_back(controller.pageKeys().listen([this](const plugins::PageKey& key) {
        if (!mounted()) return;
        if (key.key == "Escape" && !key.control && !key.alt && dismissQuestion()) return;
        if (auto action = shortcutFor(key.key, key.control, key.alt)) runShortcut(*action, key.shift);
    }));
    pageSubscriptions_.push_back(controller.newWindows().listen([this](const plugins::NewWindowRequest& request) {
        if (mounted()) offerNewWindow(request);
    }));
    pageSubscriptions_.push_back(controller.permissionRequests().listen([this](plugins::PermissionRequest request) {
        if (mounted()) detach(handlePermissionRequest(std::move(request)));
    }));
    pageSubscriptions_.push_back(controller.closeAllowed().listen([this](bool) {
        if (mounted()) closeWindow();
    }));
}

void WindowsErpShellState::forgetPage() {
    pageSubscriptions_.clear();
    page_.forget();
    find_.forget();
}

void WindowsErpShellState::pageLoadingState(plugins::LoadingState state) {
    // A new document took the old one's place: the downloads it was still sending will never
    // end. A navigation that only started may yet end in a download, a 204 or nothing at all,
    // and the page (and what it sends) stays.
    if (state == plugins::LoadingState::committed) {
        find_.pageChanged();
        downloads_->discardPageDownloads();
        dropPermissionQuestions();
    }
    page_.loadingStateChanged(state);
    setState(
        [&] { _isLoading = state == plugins::LoadingState::loading || state == plugins::LoadingState::committed; });
}

void WindowsErpShellState::setZoom(double zoom) {
    zoom = clampZoom(zoom);
    settings_->setZoomFactor(zoom);
    detach(quietly(_controller->setZoomFactor(zoom)));
    // One zoom notice at a time: quick steps show the latest level, not a queue of them.
    if (auto* scaffold = findStateBelow<material::ScaffoldState>())
        scaffold->showNotice("Zoom " + zoomPercent(zoom), kZoomNotice);
}

void WindowsErpShellState::offerNewWindow(const plugins::NewWindowRequest& request) {
    std::optional<std::string> address = newWindowAddress(request.url);
    if (!address) {
        showNotice(kNewWindowNotice);
        return;
    }
    // The newest request takes the place of one still offered: a page that opens windows in a
    // loop keeps one bar, not a pile of them.
    recordNoticeForTests(kNewWindowNotice);
    setState([&] { newWindowOffer_ = std::move(*address); });
}

void WindowsErpShellState::answerNewWindow(NewWindowAnswer answer) {
    if (!newWindowOffer_) return;
    std::string address = std::move(*newWindowOffer_);
    setState([&] { newWindowOffer_.reset(); });
    if (answer == NewWindowAnswer::openHere) {
        // As a link in the page would: the web view's own rules for where it may go still hold,
        // and Back returns to the page that asked.
        if (_controller->isInitialized()) detach(quietly(_controller->loadUrl(std::move(address))));
    } else if (answer == NewWindowAnswer::openInBrowser) {
        detach(openInBrowser(std::move(address)));
    }
}

Task<void> WindowsErpShellState::openInBrowser(std::string address) {
    auto keepAlive = shared_from_this();
    auto handing = handOverLink(std::move(address));
    std::optional<std::string> notice = co_await handing;
    if (notice && mounted()) showNotice(*notice);
}

void WindowsErpShellState::runShortcut(ShortcutAction action, bool shift) {
    const double zoom = settings_->current().zoomFactor;
    switch (action) {
        case ShortcutAction::reload:
            return refresh();
        case ShortcutAction::back:
            return detach(_controller->goBack());
        case ShortcutAction::home:
            if (_controller->isInitialized()) detach(quietly(_controller->loadUrl(homeAddress())));
            return;
        case ShortcutAction::zoomIn:
            return setZoom(zoomedIn(zoom));
        case ShortcutAction::zoomOut:
            return setZoom(zoomedOut(zoom));
        case ShortcutAction::zoomReset:
            return setZoom(defaultZoom());
        case ShortcutAction::print:
            return detach(quietly(_controller->print()));
        case ShortcutAction::find:
            return openFind(true);
        case ShortcutAction::findNext:
            // F3 with the bar closed opens it with the last search, on its first match.
            if (!find_.isOpen()) openFind();
            return find_.next(!shift);
    }
}

}  // namespace veltrin::app::internal
