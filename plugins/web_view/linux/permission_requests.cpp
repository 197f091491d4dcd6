#include "web_view/linux/permission_requests.h"

#include <memory>
#include <string>

#include "plugin_names.h"
#include "web_view/linux/web_context.h"
#include "web_view/linux/web_view_downloads.h"

namespace veltrin::webview {

std::vector<PermissionKind> permissionKindsOf(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::notifications};
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::geolocation};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Sharing the screen is nothing this window offers.
        if (webkit_user_media_permission_is_for_display_device(media)) return {};
        std::vector<PermissionKind> kinds;
        if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(PermissionKind::camera);
        if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(PermissionKind::microphone);
        return kinds;
    }
    return {};
}

PermissionRequests::PermissionRequests(WebKitWebView* view, std::shared_ptr<EventSink> requests,
                                       const MessageSenders& trusted)
    : view_(GObjectPtr<WebKitWebView>::retain(view)), requests_(std::move(requests)), trusted_(trusted) {
    g_signal_connect(view, "permission-request", G_CALLBACK(&PermissionRequests::onPermissionRequest), this);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(&PermissionRequests::onQueryPermissionState), this);
    g_signal_connect(view, "show-notification", G_CALLBACK(&PermissionRequests::onShowNotification), this);
}

PermissionRequests::~PermissionRequests() {
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    for (auto& [id, request] : waiting_) webkit_permission_request_deny(request.get());
}

bool PermissionRequests::answer(int requestId, bool allow) {
    auto found = waiting_.find(requestId);
    if (found == waiting_.end()) return false;
    GObjectPtr<WebKitPermissionRequest> request = std::move(found->second);
    waiting_.erase(found);
    if (allow)
        webkit_permission_request_allow(request.get());
    else
        webkit_permission_request_deny(request.get());
    return true;
}

void PermissionRequests::setStates(const PermissionStates& states) {
    states_ = states;
    // Pages check Notification.permission without asking; a web process started from now on
    // knows the answers given for good.
    setNotificationPermissions(states_.originsAnswered(PermissionKind::notifications, true),
                               states_.originsAnswered(PermissionKind::notifications, false));
}

gboolean PermissionRequests::onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto* self = static_cast<PermissionRequests*>(data);
    const std::vector<PermissionKind> kinds = permissionKindsOf(request);
    if (kinds.empty()) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    // WebKit does not name the frame that asked; a frame of another origin cannot ask for the
    // location or a camera (the engine's permissions policy keeps them to the page's own
    // documents unless the page delegates them), so the page's origin is the asker's.
    const std::string origin = originOf(webkit_web_view_get_uri(view));
    const int id = self->nextId_++;
    self->waiting_.emplace(id, GObjectPtr<WebKitPermissionRequest>::retain(request));
    Json names = Json::array();
    for (PermissionKind kind : kinds) names.push_back(permissionKindName(kind));
    self->requests_->success(Json{{"requestId", id}, {"origin", origin}, {"kinds", std::move(names)}});
    return TRUE;
}

gboolean PermissionRequests::onQueryPermissionState(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
    auto* self = static_cast<PermissionRequests*>(data);
    const std::optional<PermissionKind> kind = permissionKindNamed(webkit_permission_state_query_get_name(query));

    if (!kind) return FALSE;  // the engine's own answer
    std::unique_ptr<gchar, decltype(&g_free)> origin(
        webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)), &g_free);
    // WebKit itself tells a page "prompt" where the location was denied, so that pages cannot
    // tell a refusal from a question that was never asked.
    using State = PermissionStates::State;
    const std::string asking = origin ? originOf(origin.get()) : std::string();
    const State state = self->states_.stateOf(asking, *kind, self->trusted_.taken(asking));
    webkit_permission_state_query_finish(query, state == State::granted  ? WEBKIT_PERMISSION_STATE_GRANTED
                                                : state == State::denied ? WEBKIT_PERMISSION_STATE_DENIED
                                                                         : WEBKIT_PERMISSION_STATE_PROMPT);
    return TRUE;
}

gboolean PermissionRequests::onShowNotification(WebKitWebView*, WebKitNotification* notification, gpointer) {
    // The engine shows only notifications of origins that were allowed them. Through the desktop's
    // notifications of this application where it has registered on the session bus; otherwise
    // the engine's own way.
    GApplication* application = g_application_get_default();
    if (!application || !g_application_get_is_registered(application)) return FALSE;
    const char* title = webkit_notification_get_title(notification);
    auto shown = GObjectPtr<GNotification>::adopt(g_notification_new(title && *title ? title : "Veltrin Delivery"));
    if (const char* body = webkit_notification_get_body(notification); body && *body)
        g_notification_set_body(shown.get(), body);
    const std::string id = "page-" + std::to_string(webkit_notification_get_id(notification));
    g_application_send_notification(application, id.c_str(), shown.get());
    // The page's close() takes it off the desktop too.
    g_object_set_data_full(G_OBJECT(notification), "veltrin-notification-id", g_strdup(id.c_str()), g_free);
    g_signal_connect(notification, "closed", G_CALLBACK(+[](WebKitNotification* closed, gpointer) {
                         GApplication* app = g_application_get_default();
                         auto* shownId =
                             static_cast<const char*>(g_object_get_data(G_OBJECT(closed), "veltrin-notification-id"));
                         if (app && shownId) g_application_withdraw_notification(app, shownId);
                     }),
                     nullptr);
    return TRUE;
}

}  // namespace veltrin::webview
