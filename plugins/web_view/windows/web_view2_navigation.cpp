// Where the web view may go: addresses of other programs (mailto:, tel:, ...) and local files
// never replace the page or a frame of it. The navigation is stopped before anything loads,
// and the address goes to the application, which hands it over or says why not.
#include <chrono>
#include <string>

#include "plugin_names.h"
#include "web_view/context_menu_items.h"
#include "web_view/navigation_targets.h"
#include "web_view/refused_link_script.h"
#include "web_view/windows/uri_origin.h"
#include "web_view/windows/web_view2_instance.h"
#include "web_view/windows/web_view2_texts.h"

namespace events = veltrin::plugins::web_view_events;

namespace veltrin::webview {

using plugins::NavigationTarget;

namespace {

bool userInitiated(ICoreWebView2NavigationStartingEventArgs* args) {
    BOOL initiated = FALSE;
    return args && SUCCEEDED(args->get_IsUserInitiated(&initiated)) && initiated;
}

std::string uriOf(ICoreWebView2NavigationStartingEventArgs* args) {
    CoTaskString uri;
    if (!args || FAILED(args->get_Uri(uri.put()))) return {};
    return narrow(uri.get());
}

}  // namespace

const char* WebView2Instance::refusedLinkScript() {
    static const std::string script =
        plugins::refusedLinkScript(R"js(  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  var send = webview.postMessage.bind(webview);
  function post(address) { send({veltrinPageInput: 'refusedLink', url: address}); }
)js");
    return script.c_str();
}

void WebView2Instance::refusedLink(const Json& message) {
    auto url = message.find("url");
    if (url == message.end() || !url->is_string()) return;
    // Only what the one decision refuses is reported from here: this path, which page script
    // can take too, never makes the application start a program.
    const std::string address = url->get<std::string>();
    if (plugins::navigationTargetFor(address) == NavigationTarget::refused)
        reportExternalLink(address, "refused", {}, false);
}

void WebView2Instance::reportExternalLink(const std::string& uri, const char* target, const std::string& origin,
                                          bool userGesture) {
    externalLinks_->success(Json{{"url", uri}, {"target", target}, {"origin", origin}, {"userGesture", userGesture}});
}

bool WebView2Instance::mayNavigate(const std::string& uri, const std::string& actingOrigin, bool userInitiated) {
    // No address (a new window opened empty) is nothing to decide on.
    if (uri.empty()) return true;
    const NavigationTarget target = plugins::navigationTargetFor(uri);
    if (target == NavigationTarget::webView) return true;
    if (target == NavigationTarget::otherApplication) {
        reportProgramLink(uri, actingOrigin, userInitiated);
    } else {
        reportExternalLink(uri, plugins::navigationTargetName(target), {}, false);
    }
    return false;
}

void WebView2Instance::reportProgramLink(const std::string& uri, const std::string& origin, bool userInitiated) {
    // The runtime tells a person's navigation apart from page code's, but not one click from
    // the next: a page turning one click into a loop of links gets the first in a second.
    const auto now = std::chrono::steady_clock::now();
    const bool gesture = userInitiated && !origin.empty() && now - lastHandOver_ >= std::chrono::seconds(1);
    if (gesture) lastHandOver_ = now;
    reportExternalLink(uri, plugins::navigationTargetName(NavigationTarget::otherApplication),
                       gesture ? origin : std::string(), gesture);
}

bool WebView2Instance::leaveToLaunchEvent(ICoreWebView2NavigationStartingEventArgs* args, const std::string& uri,
                                          bool mainFrame) {
    if (!hasLaunchEvents_ || plugins::navigationTargetFor(uri) != NavigationTarget::otherApplication) return false;
    UINT64 navigation = 0;
    if (!args || FAILED(args->get_NavigationId(&navigation))) return false;
    // Each ends with a completion; a runtime that skipped some must not make this grow.
    if (externalNavigations_.size() > 64) externalNavigations_.clear();
    // The main frame's document is the one that navigates it; a frame's is told by the launch.
    externalNavigations_[navigation] =
        ExternalNavigation{uri, mainFrame ? currentOrigin() : std::string(), mainFrame && userInitiated(args), false};
    return true;
}

bool WebView2Instance::endExternalNavigation(UINT64 navigation) {
    auto found = externalNavigations_.find(navigation);
    if (found == externalNavigations_.end()) return false;
    const ExternalNavigation ended = std::move(found->second);
    externalNavigations_.erase(found);
    // No launch came: no program is registered for the scheme, or the runtime stopped it. The
    // application still hears of it, so the click does not end in silence.
    if (!ended.told) reportProgramLink(ended.uri, ended.origin, ended.userInitiated);
    return true;
}

void WebView2Instance::frameNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 navigation = 0;
    if (!args || FAILED(args->get_NavigationId(&navigation))) return;
    frameNavigations_.erase(navigation);
    endExternalNavigation(navigation);
}

bool WebView2Instance::takeFrameNavigation(const std::string& uri) {
    if (uri.empty()) return false;
    for (auto it = frameNavigations_.rbegin(); it != frameNavigations_.rend(); ++it)
        if (it->second == uri) {
            frameNavigations_.erase(std::next(it).base());
            return true;
        }
    return false;
}

void WebView2Instance::launchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
    if (!args) return;
    // Never the runtime's own launch (nor its dialog): the application asks and launches.
    args->put_Cancel(TRUE);
    CoTaskString uri, initiating;
    if (FAILED(args->get_Uri(uri.put()))) return;
    const std::string address = narrow(uri.get());
    BOOL initiated = FALSE;
    args->get_IsUserInitiated(&initiated);
    std::string origin = SUCCEEDED(args->get_InitiatingOrigin(initiating.put())) && initiating.get()
                             ? originOf(narrow(initiating.get()))
                             : std::string();
    // The navigation it came from, newest first: told here, not again at its end.
    for (auto it = externalNavigations_.rbegin(); it != externalNavigations_.rend(); ++it) {
        if (it->second.uri != address || it->second.told) continue;
        it->second.told = true;
        // A script's own navigation of the main frame names no web origin: the page's is it.
        if (origin.empty()) origin = it->second.origin;
        break;
    }
    if (plugins::navigationTargetFor(address) != NavigationTarget::otherApplication) {
        reportExternalLink(address, "refused", {}, false);
        return;
    }
    reportProgramLink(address, origin, initiated != FALSE);
}

void WebView2Instance::navigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    const std::string uri = uriOf(args);
    if (closeAsked_) {
        // The page let itself be left (beforeunload ran before this start): the blank page
        // tryClose asked for is not loaded, the page stays until the window goes.
        if (uri == "about:blank") {
            args->put_Cancel(TRUE);
            return allowClose();
        }
        closeAsked_.reset();  // the user stayed and went on elsewhere
    }
    // The page stays; the runtime's launch event decides, and nothing loads meanwhile.
    if (leaveToLaunchEvent(args, uri, true)) return;
    // The main frame's document is the one that navigates it.
    if (!mayNavigate(uri, currentOrigin(), userInitiated(args))) {
        // Its completion (cancelled) leaves the page as it was.
        args->put_Cancel(TRUE);
        return;
    }
    UINT64 navigation = 0;
    if (args && SUCCEEDED(args->get_NavigationId(&navigation))) {
        // Each ends with a completion; a runtime that skipped some must not make this grow.
        if (navigations_.size() > 64) navigations_.clear();
        navigations_[navigation] = uri;
    }
    loadingStates_->success(plugins::wireName(plugins::LoadingState::loading));
}

void WebView2Instance::frameNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
    const std::string uri = uriOf(args);
    if (leaveToLaunchEvent(args, uri, false)) return;
    // Which document in the frame asked is not told here: no program is started for a frame.
    if (!mayNavigate(uri, {}, false)) {
        args->put_Cancel(TRUE);
        return;
    }
    UINT64 navigation = 0;
    if (args && SUCCEEDED(args->get_NavigationId(&navigation))) {
        // Each ends with a completion; a runtime that skipped some must not make this grow.
        if (frameNavigations_.size() > 64) frameNavigations_.clear();
        frameNavigations_[navigation] = uri;
    }
}

std::string WebView2Instance::newWindowOrigin(ICoreWebView2NewWindowRequestedEventArgs* args) const {
    // The runtime names the frame whose document asked (its own address, a frame of another
    // origin included). A runtime too old to say leaves it unknown, and no program starts.
    auto named =
        ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::retain(args).query<ICoreWebView2NewWindowRequestedEventArgs3>(
            IID_ICoreWebView2NewWindowRequestedEventArgs3);
    ComPtr<ICoreWebView2FrameInfo> frame;
    if (!named || FAILED(named->get_OriginalSourceFrameInfo(frame.put())) || !frame) return {};
    CoTaskString source;
    if (FAILED(frame->get_Source(source.put()))) return {};
    return originOf(narrow(source.get()));
}

void WebView2Instance::newWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args) return;
    CoTaskString uri;
    const std::string address = SUCCEEDED(args->get_Uri(uri.put())) ? narrow(uri.get()) : std::string();
    BOOL initiated = FALSE;
    args->get_IsUserInitiated(&initiated);
    // A frame's window.open is told apart only by the runtimes that name the frame: without
    // that, the request counts as the main document's only when it is a top-level one.
    if (!mayNavigate(address, newWindowOrigin(args), initiated)) {
        // Handled without a new view: nothing opens, the address went to the application.
        args->put_Handled(TRUE);
        return;
    }
    switch (popupPolicy_) {
        case PopupPolicy::deny:
            args->put_Handled(TRUE);
            // Kept shut, but never in silence: the application offers it in its place.
            registrar_.registry()
                .eventSink(veltrin::plugins::webViewEventChannel(id_, events::kNewWindows))
                ->success(
                    Json{{"url", address}, {"origin", newWindowOrigin(args)}, {"userGesture", initiated != FALSE}});
            return;
        case PopupPolicy::sameWindow:
            args->put_Handled(TRUE);
            if (!address.empty()) webView_->Navigate(uri.get());
            return;
        case PopupPolicy::allow:
            return;  // the runtime opens its own window
    }
}

void WebView2Instance::contextMenuRequested(ICoreWebView2ContextMenuRequestedEventArgs* args) {
    ComPtr<ICoreWebView2ContextMenuItemCollection> items;
    if (!args || FAILED(args->get_MenuItems(items.put())) || !items) return;
    UINT32 count = 0;
    items->get_Count(&count);
    // From the end, so removing an entry leaves the indices still to look at as they were.
    // A separator stays only between two entries that stay, never twice in a row.
    bool itemBelow = false;
    for (UINT32 i = count; i-- > 0;) {
        ComPtr<ICoreWebView2ContextMenuItem> item;
        if (FAILED(items->GetValueAtIndex(i, item.put())) || !item) continue;
        COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
        item->get_Kind(&kind);
        bool keep;
        if (kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR) {
            keep = itemBelow;
            itemBelow = false;
        } else {
            CoTaskString name;
            keep = SUCCEEDED(item->get_Name(name.put())) && plugins::keepsContextMenuItem(narrow(name.get()));
            itemBelow = itemBelow || keep;
        }
        if (!keep) items->RemoveValueAtIndex(i);
    }
    // A separator left at the top, above every entry that stays, goes too.
    ComPtr<ICoreWebView2ContextMenuItem> first;
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    if (SUCCEEDED(items->GetValueAtIndex(0, first.put())) && first && SUCCEEDED(first->get_Kind(&kind)) &&
        kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR)
        items->RemoveValueAtIndex(0);
}

}  // namespace veltrin::webview

namespace veltrin::webview {

void WebView2Instance::permissionRequested(ICoreWebView2PermissionRequestedEventArgs* args) {
    if (!args) return;
    // The runtime names the document that asked, frames included.
    CoTaskString uri;
    const std::string origin = SUCCEEDED(args->get_Uri(uri.put())) ? originOf(narrow(uri.get())) : std::string();
    permissions_->requested(args, origin);
}

}  // namespace veltrin::webview
