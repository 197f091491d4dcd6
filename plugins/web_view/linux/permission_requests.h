#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/channels.h"
#include "engine/linux/glib_ptr.h"
#include "web_view/page_permissions.h"
#include "web_view/posted_messages.h"

namespace veltrin::webview {

// What pages of one web view ask the user for (notifications, location, camera, microphone):
// each request waits for the application's answer, reported as a permission_requests event;
// the pages' questions about their permissions are answered from what the application answered
// for good; and a page's notifications become the desktop's.
class PermissionRequests {
public:
    // `trusted`: the origins the application trusts (the view's message senders), which outlive
    // this.
    PermissionRequests(WebKitWebView* view, std::shared_ptr<EventSink> requests, const MessageSenders& trusted);
    // Whatever still waits is refused: a page is never left without an answer.
    ~PermissionRequests();
    PermissionRequests(const PermissionRequests&) = delete;
    PermissionRequests& operator=(const PermissionRequests&) = delete;

    // False when no request of that id waits (answered, or never made).
    bool answer(int requestId, bool allow);
    void setStates(const PermissionStates& states);

private:
    static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
    static gboolean onQueryPermissionState(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self);
    static gboolean onShowNotification(WebKitWebView*, WebKitNotification* notification, gpointer self);

    GObjectPtr<WebKitWebView> view_;
    std::shared_ptr<EventSink> requests_;
    const MessageSenders& trusted_;
    PermissionStates states_;
    std::map<int, GObjectPtr<WebKitPermissionRequest>> waiting_;
    int nextId_ = 1;
};

// The kinds a request of the engine stands for; none for one the application is never asked
// about (screen capture, pointer lock, device lists, media keys and the like), which is refused.
std::vector<PermissionKind> permissionKindsOf(WebKitPermissionRequest* request);

}  // namespace veltrin::webview
