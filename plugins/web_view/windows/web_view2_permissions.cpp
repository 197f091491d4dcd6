/*
 * Decides the runtime's permission requests, on the spot or after asking the application. A
 * request of a kind that kindOf knows gets a deferral and an id, is kept in waiting_ and is
 * announced on the sink; answer finds it again by that id and settles it. The destructor refuses
 * what is left, so a deferral is not dropped uncompleted.
 */
#include "web_view/windows/web_view2_permissions.h"

namespace veltrin::webview {

WebView2Permissions::~WebView2Permissions() {
    for (auto& [id, waiting] : waiting_) settle(waiting, false);
}

std::optional<PermissionKind> WebView2Permissions::kindOf(COREWEBVIEW2_PERMISSION_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
            return PermissionKind::notifications;
        case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
            return PermissionKind::geolocation;
        case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
            return PermissionKind::camera;
        case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
            return PermissionKind::microphone;
        default:
            return std::nullopt;
    }
}

HRESULT WebView2Permissions::requested(ICoreWebView2PermissionRequestedEventArgs* args, const std::string& origin) {
    // If the read fails, the kind stays unknown, kindOf gives nothing for it and the request ends
    // in a refusal.
    COREWEBVIEW2_PERMISSION_KIND runtimeKind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
    args->get_PermissionKind(&runtimeKind);
    const std::optional<PermissionKind> kind = kindOf(runtimeKind);
    if (!kind) {
        // Media playing by itself stays the runtime's call. Several downloads from one page are
        // each decided by the application as it announces them. Anything else (sensors, the
        // clipboard, local files and fonts) this window never asks about, and refuses.
        if (runtimeKind == COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY) return S_OK;
        return args->put_State(runtimeKind == COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS
                                   ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                   : COREWEBVIEW2_PERMISSION_STATE_DENY);
    }
    // The arguments are used again in settle, long after the event handler has returned, so a
    // reference is held.
    Waiting waiting{ComPtr<ICoreWebView2PermissionRequestedEventArgs>::retain(args), {}};
    if (FAILED(args->GetDeferral(waiting.deferral.put())) || !waiting.deferral)
        return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
    const int id = nextId_++;
    // Stored before it is announced, so that an answer arriving during the sink's call already
    // finds the id.
    waiting_.emplace(id, std::move(waiting));
    sink_->success(Json{{"requestId", id}, {"origin", origin}, {"kinds", Json::array({permissionKindName(*kind)})}});
    return S_OK;
}

bool WebView2Permissions::answer(int requestId, bool allow) {
    auto found = waiting_.find(requestId);
    if (found == waiting_.end()) return false;
    // Taken out of the map before settling, so a second answer for the same id returns false.
    Waiting waiting = std::move(found->second);
    waiting_.erase(found);
    settle(waiting, allow);
    return true;
}

void WebView2Permissions::settle(Waiting& waiting, bool allow) {
    // The state goes first: Complete tells the runtime that the decision can be read.
    waiting.args->put_State(allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
    waiting.deferral->Complete();
}

}  // namespace veltrin::webview
