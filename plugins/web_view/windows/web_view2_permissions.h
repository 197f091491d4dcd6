#pragma once

#include <windows.h>

#include <WebView2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/channels.h"
#include "web_view/page_permissions.h"
#include "web_view/windows/com_ptr.h"

namespace veltrin::webview {

// What pages ask the user for: each request of a kind the application asks about (notifications,
// location, camera, microphone) is held by the runtime's deferral and announced on the view's
// permission_requests channel until the application answers; the runtime shows no question of
// its own. The runtime shows allowed pages' notifications itself.
class WebView2Permissions {
public:
    explicit WebView2Permissions(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}
    // Whatever still waits is refused: a page is never left without an answer.
    ~WebView2Permissions();
    WebView2Permissions(const WebView2Permissions&) = delete;
    WebView2Permissions& operator=(const WebView2Permissions&) = delete;

    // From the view's PermissionRequested event; `origin` is that of the document that asked.
    HRESULT requested(ICoreWebView2PermissionRequestedEventArgs* args, const std::string& origin);
    // False when no request of that id waits.
    bool answer(int requestId, bool allow);

    // The application's kind for the runtime's; none for the kinds it is not asked about.
    static std::optional<PermissionKind> kindOf(COREWEBVIEW2_PERMISSION_KIND kind);

private:
    struct Waiting {
        ComPtr<ICoreWebView2PermissionRequestedEventArgs> args;
        ComPtr<ICoreWebView2Deferral> deferral;
    };
    static void settle(Waiting& waiting, bool allow);

    std::shared_ptr<EventSink> sink_;
    std::map<int, Waiting> waiting_;
    int nextId_ = 1;
};

}  // namespace veltrin::webview
