#include "page_start.h"

#include "download_bridge_script.h"
#include "home_address.h"
#include "managed_settings.h"
#include "permission_questions.h"
#include "quiet_requests.h"
#include "shortcuts.h"
#include "trusted_origins.h"

namespace veltrin::app::internal {

namespace {

constexpr Color kPageBackground{0xFFFFFFFF};

Task<void> nothingToAsk() { co_return; }

Task<void> applyPageSettings(std::shared_ptr<plugins::WebViewController> controller,
                             std::shared_ptr<SettingsStore> settings) {
    auto settled = settings->whenLoaded();
    co_await settled;
    // Optional steps: a web view without them still shows the page. Without the first, the
    // application decides on other senders' messages after they were read. All are asked for
    // at once (the web view takes them in order as they are asked) and then awaited.
    auto trusting = quietly(controller->setTrustedOrigins(TrustedOrigins::application().origins()));
    auto keys = quietly(controller->setShortcutKeys(shortcutChords()));
    auto zooming = quietly(controller->setZoomFactor(settings->current().zoomFactor));
    auto permitting = quietly(controller->setPermissionStates(permissionStates(settings->current())));
    // The developer tools only where the administrator says; the web view's default otherwise.
    auto tools = machinePolicy().policy.devToolsEnabled ? quietly(controller->setDevToolsEnabled(devToolsEnabled()))
                                                        : nothingToAsk();
    co_await trusting;
    co_await keys;
    co_await zooming;
    co_await permitting;
    co_await tools;
}

}  // namespace

Task<void> startWebView(std::shared_ptr<plugins::WebViewController> controller,
                        std::shared_ptr<SettingsStore> settings) {
    auto initializing = controller->initialize();
    co_await initializing;
    auto coloring = controller->setBackgroundColor(kPageBackground);
    auto popups = controller->setPopupWindowPolicy(plugins::PopupWindowPolicy::deny);
    auto registering = controller->addScriptToExecuteOnDocumentCreated(std::string(downloadBridgeScript()));
    auto applying = applyPageSettings(controller, settings);
    // The bridge is in place before the page's first document (WebView2 adds a script only
    // when its call completes), and so are the settings the page's process starts with.
    co_await registering;
    co_await applying;
    auto loading = controller->loadUrl(homeAddress());
    co_await coloring;
    co_await popups;
    co_await loading;
}

std::shared_ptr<PageStart> PageStart::begin() {
    if (policyError()) return nullptr;
    auto start = std::make_shared<PageStart>();
    auto controller = std::make_shared<plugins::WebViewController>(plugins::WebViewController::EarlyEvents::held);
    auto settings = std::make_shared<SettingsStore>();
    settings->startLoading();
    Task<void> started = startWebView(controller, settings);
    start->begun_ = Begun{std::move(controller), std::move(settings), std::move(started)};
    return start;
}

}  // namespace veltrin::app::internal
