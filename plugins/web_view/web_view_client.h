#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "engine/engine.h"
#include "engine/widgets/basic.h"
#include "plugin_names.h"
#include "web_view/find_results.h"
#include "web_view/navigation_targets.h"
#include "web_view/page_permissions.h"
#include "web_view/web_view_wire.h"

namespace veltrin::plugins {

namespace event_fields {
// A field of an event: its text, or "" when it is missing or no text; its truth, or false.
inline std::string textOf(const Json& e, const char* key) {
    if (!e.is_object()) return {};
    auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}
inline bool flagOf(const Json& e, const char* key) {
    if (!e.is_object()) return false;
    auto it = e.find(key);
    return it != e.end() && it->is_boolean() && it->get<bool>();
}
}  // namespace event_fields

// One message a page posted to the host: its value, decoded from JSON, and the origin of the
// document that posted it, as the web view itself reports it; its address too where the web
// view tells it (empty otherwise).
struct WebMessage {
    Json data;
    std::string origin;
    std::string url;
};

// One event of the web view's own downloads (plugins/CHANNELS.md): announced and waiting for a
// destination, written in full, or given up. An event of a kind this client does not know is
// `other`, for the application to pass over.
struct DownloadEvent {
    using Kind = DownloadEventKind;
    Kind kind = Kind::other;
    int downloadId = -1;
    // started: the name the server or page suggests, the download's address, and the origin and
    // (where the edition tells it) the address of the page shown when it started.
    std::string suggestedName, url, origin;
    std::optional<std::string> pageUrl;
    // failed: why, where the web view says.
    std::optional<std::string> message;
    // progress: the bytes written so far and, where the server said, how many there will be.
    std::uint64_t receivedBytes = 0;
    std::optional<std::uint64_t> totalBytes;

    static DownloadEvent fromJson(const Json& e) {
        DownloadEvent event;
        if (!e.is_object()) return event;
        event.kind = wireValue<Kind>(event_fields::textOf(e, "kind")).value_or(Kind::other);
        event.downloadId = e.value("downloadId", -1);
        event.suggestedName = e.value("suggestedName", std::string());
        event.url = e.value("url", std::string());
        event.origin = e.value("origin", std::string());
        if (e.contains("pageUrl") && e["pageUrl"].is_string()) event.pageUrl = e["pageUrl"].get<std::string>();
        if (e.contains("message") && e["message"].is_string()) event.message = e["message"].get<std::string>();
        auto count = [&e](const char* key) -> std::optional<std::uint64_t> {
            auto it = e.find(key);
            if (it == e.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return std::nullopt;
            return it->get<std::uint64_t>();
        };
        event.receivedBytes = count("receivedBytes").value_or(0);
        if (auto total = count("totalBytes"); total && *total > 0) event.totalBytes = total;
        return event;
    }
};

// An address a page tried to leave for that the web view does not show: the navigation was
// cancelled before anything loaded, and `target` says whether another program could open it.
// `origin` is that of the document in which a person last clicked or typed (empty when the web
// view cannot tell), and `userGesture` whether that click or key started this navigation and
// nothing was handed over for it before.
struct ExternalLink {
    std::string url;
    NavigationTarget target = NavigationTarget::refused;
    std::string origin;
    bool userGesture = false;
};

// A new window a page asked for that the web view kept shut (the application's pop-up policy is
// deny): its address (empty for a blank window), the origin of the document that asked where
// the web view tells it, and whether a person's click or key opened it.
struct NewWindowRequest {
    std::string url;
    std::string origin;
    bool userGesture = false;
};

// A page asked the user for something (web_view/page_permissions.h names the kinds; a camera with
// a microphone is one request of both): it waits for answerPermission. `origin` is that of the
// document that asked, as the web view tells it.
struct PermissionRequest {
    int requestId = -1;
    std::string origin;
    std::vector<webview::PermissionKind> kinds;
};
// An answer given for good, which the web view tells pages that ask about their permissions.
struct PermissionState {
    std::string origin;
    webview::PermissionKind kind = webview::PermissionKind::notifications;
    bool granted = false;
};

// A key press the web view holds back from its page for the application: a key (named as in
// KeyEvent::name; "ZoomIn" and "ZoomOut" for Ctrl and the mouse wheel) and its modifiers.
struct KeyChord {
    std::string key;
    bool control = false;
    bool alt = false;
};
struct PageKey {
    std::string key;
    bool control = false;
    bool alt = false;
    bool shift = false;
};

struct LoadFailure {
    std::string url;
    LoadFailureKind kind = LoadFailureKind::other;
    std::string message;  // the web view's own description
};

// The application's side of one embedded web view. Created uninitialised; `initialize` makes
// the native view. After `dispose` every operation does nothing and completes at once; going
// back and reloading also do nothing before the view is initialised.
//
// Every request below is made in a statement of its own and only then awaited: GCC 12
// mishandles temporaries that live inside a co_await expression.
class WebViewController {
public:
    static constexpr const char* kChannel = kWebViewChannel;

    // What the web view tells before anyone listens: dropped, or held for the first listener of
    // each stream (a web view started before the screen that shows it).
    enum class EarlyEvents { dropped, held };

    explicit WebViewController(PluginRegistry& registry, EarlyEvents early = EarlyEvents::dropped)
        : core_(std::make_shared<Core>(registry, early == EarlyEvents::held ? kHeldEvents : 0)) {}
    explicit WebViewController(EarlyEvents early = EarlyEvents::dropped)
        : WebViewController(Engine::current().registry(), early) {}
    ~WebViewController() { detach(dispose()); }
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    bool isInitialized() const { return core_->initialized; }
    bool isDisposed() const { return core_->disposed; }
    std::optional<int> viewId() const { return core_->viewId; }

    Task<void> initialize() {
        auto core = core_;
        if (core->disposed) co_return;
        if (!core->viewId) {
            auto creating = core->channel.invoke(web_view_methods::kCreate);
            Json created = co_await creating;
            if (core->disposed) co_return;
            core->viewId = created.at("viewId").get<int>();
            core->connectStreams();
        }
        auto initializing = core->channel.invoke(web_view_methods::kInitialize, core->args());
        co_await initializing;
        if (!core->disposed) core->initialized = true;
    }

    Task<void> setBackgroundColor(Color color) {
        return call(web_view_methods::kSetBackgroundColor, Json{{"argb", color.argb}});
    }

    Task<void> setPopupWindowPolicy(PopupWindowPolicy policy) {
        return call(web_view_methods::kSetPopupWindowPolicy, Json{{"policy", wireName(policy)}});
    }

    // Only documents of these origins may post messages; the web view refuses others' unread,
    // with an error event (web_view_events::kUntrustedSender) naming the origin.
    Task<void> setTrustedOrigins(const std::vector<std::string>& origins) {
        return call(web_view_methods::kSetTrustedOrigins, Json{{"origins", origins}});
    }

    Task<std::string> addScriptToExecuteOnDocumentCreated(std::string script) {
        auto core = core_;
        if (core->disposed) co_return std::string();
        Json arguments = core->args();
        arguments["script"] = script;
        auto adding =
            core->channel.invoke(web_view_methods::kAddScriptToExecuteOnDocumentCreated, std::move(arguments));
        Json r = co_await adding;
        co_return r.is_object() && r.contains("id") ? r["id"].dump() : std::string();
    }

    // Messages posted by pages; one subscriber only.
    Stream<WebMessage> webMessage() const { return core_->messages.stream(); }
    // Loading states; any number of subscribers.
    Stream<LoadingState> loadingState() const { return core_->loading.stream(); }
    // The web view's own downloads (see plugins/CHANNELS.md); any number of subscribers.
    Stream<DownloadEvent> downloadEvents() const { return core_->downloads.stream(); }
    // Addresses pages tried to open that are not for the web view; any number of subscribers.
    Stream<ExternalLink> externalLinks() const { return core_->externalLinks.stream(); }
    // New windows kept shut by the deny policy, one event each.
    Stream<NewWindowRequest> newWindows() const { return core_->newWindows.stream(); }

    // What pages ask the user for, one event per request; any number of subscribers.
    Stream<PermissionRequest> permissionRequests() const { return core_->permissionRequests.stream(); }
    Task<void> answerPermission(int requestId, bool allow) {
        return call(web_view_methods::kAnswerPermission, Json{{"requestId", requestId}, {"allow", allow}});
    }
    // Replaces the answers given for good.
    Task<void> setPermissionStates(const std::vector<PermissionState>& states) {
        Json list = Json::array();
        for (const auto& state : states)
            list.push_back({{"origin", state.origin},
                            {"kind", webview::permissionKindName(state.kind)},
                            {"state", state.granted ? "granted" : "denied"}});
        return call(web_view_methods::kSetPermissionStates, Json{{"states", std::move(list)}});
    }

    // The web view stopped for good (its runtime went away, or its pages kept failing): the
    // text to show. Any number of subscribers.
    Stream<std::string> stopped() const { return core_->stopped.stream(); }

    // Where the web view writes a download it announced; or that it must give it up.
    Task<void> setDownloadDestination(int downloadId, std::string path) {
        return call(web_view_methods::kSetDownloadDestination, Json{{"downloadId", downloadId}, {"path", path}});
    }
    Task<void> cancelDownload(int downloadId) {
        return call(web_view_methods::kCancelDownload, Json{{"downloadId", downloadId}});
    }

    Task<void> loadUrl(std::string url) { return call(web_view_methods::kLoadUrl, Json{{"url", url}}); }

    // Whether the web view's developer tools may open (the administrator's choice; off in a
    // product otherwise).
    Task<void> setDevToolsEnabled(bool enabled) {
        return call(web_view_methods::kSetDevToolsEnabled, Json{{"enabled", enabled}});
    }
    // The page's zoom (1 = 100 %).
    Task<void> setZoomFactor(double factor) { return call(web_view_methods::kSetZoomFactor, Json{{"factor", factor}}); }
    // Opens the platform's print dialog for the page; completes once it is open or has closed.
    Task<void> print() { return core_->initialized ? call(web_view_methods::kPrint, Json::object()) : done(); }
    // The key presses the web view keeps from its page and reports on pageKeys() instead. Shift
    // is not part of a chord: "+" needs it on some keyboards and not on others.
    Task<void> setShortcutKeys(const std::vector<KeyChord>& chords) {
        Json keys = Json::array();
        for (const auto& chord : chords)
            keys.push_back({{"key", chord.key}, {"control", chord.control}, {"alt", chord.alt}});
        return call(web_view_methods::kSetShortcutKeys, Json{{"keys", std::move(keys)}});
    }

    // Shortcut keys pressed while the page had the focus; any number of subscribers.
    Stream<PageKey> pageKeys() const { return core_->keys.stream(); }
    // Main-frame loads that failed (not cancelled ones, not pages the server answered with an
    // error status); any number of subscribers.
    Stream<LoadFailure> loadFailures() const { return core_->loadFailures.stream(); }
    // The page's process ended without being asked to; any number of subscribers.
    Stream<ProcessFailure> processFailures() const { return core_->processFailures.stream(); }
    // Whether the page's process answers: false once it has been busy for a few seconds (a long
    // script, a synchronous request), true when it answers again; only changes are told. Any
    // number of subscribers.
    Stream<bool> responsiveness() const { return core_->responsiveness.stream(); }

    // Find in the page: every match of `text` (not empty) highlighted, the first one active
    // (selected and scrolled to); findResults() tells what was found. Replaces the search before.
    // Nothing happens before initialisation.
    Task<void> find(std::string text, bool caseSensitive = false) {
        if (!core_->initialized) return done();
        return call(web_view_methods::kFind, Json{{"text", std::move(text)}, {"caseSensitive", caseSensitive}});
    }
    // The next (or previous) match becomes the active one, wrapping at the ends; fails with
    // web_view_errors::kInvalidState when no search is under way.
    Task<void> findNext(bool forward) {
        return core_->initialized ? call(web_view_methods::kFindNext, Json{{"forward", forward}}) : done();
    }
    // Ends the search and its highlights.
    Task<void> stopFind() { return core_->initialized ? call(web_view_methods::kStopFind, Json::object()) : done(); }
    // The text selected in the page (empty when none, or before initialisation).
    Task<std::string> selectedText() {
        auto core = core_;
        if (!core->initialized || core->disposed) co_return std::string();
        auto asking = core->channel.invoke(web_view_methods::kSelectedText, core->args());
        Json answer = co_await asking;
        const Json* text = answer.is_object() && answer.contains("text") ? &answer["text"] : nullptr;
        co_return text && text->is_string() ? text->get<std::string>() : std::string();
    }
    // What the current search found, after each find and findNext and when the page's counts
    // change; never an earlier search's. Any number of subscribers.
    Stream<webview::FindResults> findResults() const { return core_->findResults.stream(); }

    // Not awaited by the screen; nothing happens before initialisation.
    Task<void> goBack() { return core_->initialized ? call(web_view_methods::kGoBack, Json::object()) : done(); }
    // Asks the page whether it lets itself be closed (its beforeunload handler, which may ask
    // the user); closeAllowed() says when it does. A web view not yet made has nothing to ask.
    Task<void> tryClose() { return call(web_view_methods::kTryClose, Json::object()); }
    // One event each time the page let itself be closed after tryClose.
    Stream<bool> closeAllowed() const { return core_->closeAllowed.stream(); }
    Task<void> reload() { return core_->initialized ? call(web_view_methods::kReload, Json::object()) : done(); }

    Task<void> dispose() {
        auto core = core_;
        if (core->disposed) return done();
        core->disposed = true;
        core->initialized = false;
        core->disconnectStreams();
        if (!core->viewId) return done();
        return core->invokeIgnoringResult(web_view_methods::kDispose, core->args());
    }

    // The widget that shows this web view (filling the area it is given).
    WidgetRef view() const { return core_->viewId ? make<PlatformView>(*core_->viewId) : make<SizedBox>(-1, -1); }

private:
    // The most events of one kind a web view started early holds for its screen: far more than a
    // page's start brings.
    static constexpr std::size_t kHeldEvents = 256;

    struct Core {
        Core(PluginRegistry& r, std::size_t heldEvents)
            : registry(r), channel(r, kChannel), hold(heldEvents), messages(false, hold), loading(true, hold) {}
        PluginRegistry& registry;
        MethodChannel channel;
        std::optional<int> viewId;
        bool initialized = false;
        bool disposed = false;
        std::size_t hold;
        StreamController<WebMessage> messages;
        StreamController<LoadingState> loading;
        StreamController<DownloadEvent> downloads{true, hold};
        StreamController<PageKey> keys{true, hold};
        StreamController<LoadFailure> loadFailures{true, hold};
        StreamController<ProcessFailure> processFailures{true, hold};
        StreamController<bool> responsiveness{true, hold};
        StreamController<std::string> stopped{true, hold};
        StreamController<ExternalLink> externalLinks{true, hold};
        StreamController<NewWindowRequest> newWindows{true, hold};
        StreamController<bool> closeAllowed{true, hold};
        StreamController<PermissionRequest> permissionRequests{true, hold};
        StreamController<webview::FindResults> findResults{true, hold};
        Subscription nativePermissionRequests, nativeFindResults;
        Subscription nativeMessages, nativeLoading, nativeDownloads, nativeKeys, nativeLoadFailures,
            nativeProcessFailures, nativeResponsiveness, nativeStopped, nativeExternalLinks, nativeNewWindows,
            nativeCloseAllowed;

        static std::string textOf(const Json& e, const char* key) { return event_fields::textOf(e, key); }
        static bool flagOf(const Json& e, const char* key) { return event_fields::flagOf(e, key); }

        Json args(Json extra = Json::object()) const {
            extra["viewId"] = *viewId;
            return extra;
        }

        void connectStreams() {
            std::weak_ptr<int> none;
            nativeMessages = registry.events(webViewEventChannel(*viewId, web_view_events::kMessages))
                                 .listen(
                                     [this](Json e) {
                                         WebMessage m;
                                         if (e.contains("data")) m.data = std::move(e["data"]);
                                         m.origin = e.value("origin", std::string());
                                         m.url = e.value("url", std::string());
                                         messages.add(std::move(m));
                                     },
                                     [this](std::exception_ptr error) { messages.addError(error); });
            nativeDownloads = registry.events(webViewEventChannel(*viewId, web_view_events::kDownloads))
                                  .listen([this](const Json& e) { downloads.add(DownloadEvent::fromJson(e)); });
            nativeKeys = registry.events(webViewEventChannel(*viewId, web_view_events::kShortcutKeys))
                             .listen([this](const Json& e) {
                                 if (!e.is_object()) return;
                                 keys.add(PageKey{e.value("key", std::string()), e.value("control", false),
                                                  e.value("alt", false), e.value("shift", false)});
                             });
            nativeLoadFailures =
                registry.events(webViewEventChannel(*viewId, web_view_events::kLoadFailed))
                    .listen([this](const Json& e) {
                        if (!e.is_object()) return;
                        LoadFailure failure;
                        failure.url = textOf(e, "url");
                        failure.message = textOf(e, "message");
                        failure.kind = wireValue<LoadFailureKind>(textOf(e, "kind")).value_or(LoadFailureKind::other);
                        loadFailures.add(std::move(failure));
                    });
            nativeProcessFailures =
                registry.events(webViewEventChannel(*viewId, web_view_events::kProcessFailed))
                    .listen([this](const Json& e) {
                        processFailures.add(
                            wireValue<ProcessFailure>(textOf(e, "reason")).value_or(ProcessFailure::other));
                    });
            nativeResponsiveness =
                registry.events(webViewEventChannel(*viewId, web_view_events::kResponsiveness))
                    .listen([this](const Json& e) {
                        if (!e.is_object() || !e.contains("responsive") || !e["responsive"].is_boolean()) return;
                        responsiveness.add(e["responsive"].get<bool>());
                    });
            nativeStopped =
                registry.events(webViewEventChannel(*viewId, web_view_events::kStopped)).listen([this](const Json& e) {
                    stopped.add(e.is_object() ? e.value("message", std::string("The web view stopped"))
                                              : std::string("The web view stopped"));
                });
            nativeExternalLinks =
                registry.events(webViewEventChannel(*viewId, web_view_events::kExternalLinks))
                    .listen([this](const Json& e) {
                        if (!e.is_object()) return;
                        externalLinks.add(ExternalLink{textOf(e, "url"), navigationTargetNamed(textOf(e, "target")),
                                                       textOf(e, "origin"), flagOf(e, "userGesture")});
                    });
            nativeNewWindows = registry.events(webViewEventChannel(*viewId, web_view_events::kNewWindows))
                                   .listen([this](const Json& e) {
                                       if (!e.is_object()) return;
                                       newWindows.add(NewWindowRequest{textOf(e, "url"), textOf(e, "origin"),
                                                                       flagOf(e, "userGesture")});
                                   });
            nativeCloseAllowed = registry.events(webViewEventChannel(*viewId, web_view_events::kCloseAllowed))
                                     .listen([this](const Json&) { closeAllowed.add(true); });
            nativePermissionRequests =
                registry.events(webViewEventChannel(*viewId, web_view_events::kPermissionRequests))
                    .listen([this](const Json& e) {
                        if (!e.is_object() || !e.contains("requestId") || !e["requestId"].is_number_integer()) return;
                        PermissionRequest request{e["requestId"].get<int>(), textOf(e, "origin"), {}};
                        bool unknown = false;
                        if (auto kinds = e.find("kinds"); kinds != e.end() && kinds->is_array())
                            for (const Json& name : *kinds) {
                                auto kind = name.is_string() ? webview::permissionKindNamed(name.get<std::string>())
                                                             : std::nullopt;
                                if (kind)
                                    request.kinds.push_back(*kind);
                                else
                                    unknown = true;
                            }
                        // A kind this client does not know leaves nothing it could ask about.
                        if (unknown) request.kinds.clear();
                        permissionRequests.add(std::move(request));
                    });
            nativeFindResults = registry.events(webViewEventChannel(*viewId, web_view_events::kFindResults))
                                    .listen([this](const Json& e) {
                                        if (auto results = webview::FindResults::fromJson(e))
                                            findResults.add(std::move(*results));
                                    });
            nativeLoading = registry.events(webViewEventChannel(*viewId, web_view_events::kLoadingState))
                                .listen([this](const Json& e) {
                                    loading.add(wireValue<LoadingState>(e.is_string() ? e.get<std::string>() : "")
                                                    .value_or(LoadingState::none));
                                });
        }
        void disconnectStreams() {
            nativeMessages.cancel();
            nativeLoading.cancel();
            nativeDownloads.cancel();
            nativeKeys.cancel();
            nativeLoadFailures.cancel();
            nativeProcessFailures.cancel();
            keys.close();
            loadFailures.close();
            processFailures.close();
            nativeResponsiveness.cancel();
            responsiveness.close();
            nativeStopped.cancel();
            stopped.close();
            nativeExternalLinks.cancel();
            nativeNewWindows.cancel();
            newWindows.close();
            nativeCloseAllowed.cancel();
            closeAllowed.close();
            nativePermissionRequests.cancel();
            permissionRequests.close();
            nativeFindResults.cancel();
            findResults.close();
            messages.close();
            loading.close();
            downloads.close();
            externalLinks.close();
        }
        Task<void> invokeIgnoringResult(std::string method, Json arguments) {
            auto reply = channel.invoke(method, std::move(arguments));
            co_await reply;
        }
    };

    Task<void> call(std::string method, Json extra) {
        auto core = core_;
        if (core->disposed || !core->viewId) co_return;
        auto reply = core->channel.invoke(method, core->args(std::move(extra)));
        co_await reply;
    }
    static Task<void> done() { co_return; }

    std::shared_ptr<Core> core_;
};

}  // namespace veltrin::plugins
