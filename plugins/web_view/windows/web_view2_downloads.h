#pragma once

#include <windows.h>

#include <WebView2.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "engine/channels.h"
#include "web_view/windows/com_ptr.h"

namespace veltrin::webview {

// The web view's own downloads (server attachments, links the page bridge leaves alone,
// anchors clicked from page code outside the document). Each is announced on the view's
// downloads channel with the browser's download UI hidden, and held (by the runtime's deferral)
// until the application gives it a destination or cancels it; its end is announced too.
// Nothing is written anywhere the application did not choose.
class WebView2Downloads {
public:
    explicit WebView2Downloads(std::shared_ptr<EventSink> sink) : sink_(std::move(sink)) {}
    ~WebView2Downloads();
    WebView2Downloads(const WebView2Downloads&) = delete;
    WebView2Downloads& operator=(const WebView2Downloads&) = delete;

    // From the view's DownloadStarting event.
    // `origin`: the side that began it (the page's, or for a frame's own download its server's);
    // `frame` marks the latter.
    HRESULT started(ICoreWebView2DownloadStartingEventArgs* args, const std::string& origin, bool frame = false);
    // False when no such download waits for its destination.
    bool setDestination(int downloadId, const std::string& path);
    // False when no such download waits or runs.
    bool cancel(int downloadId);

    // The file name part of the runtime's proposed path.
    static std::string suggestedName(const std::wstring& proposedPath);

private:
    struct Download {
        ComPtr<ICoreWebView2DownloadStartingEventArgs> args;
        ComPtr<ICoreWebView2DownloadOperation> operation;
        ComPtr<ICoreWebView2Deferral> deferral;
        EventRegistrationToken stateToken{}, bytesToken{};
        bool waiting = true;
        std::chrono::steady_clock::time_point lastProgress{};
    };
    void stateChanged(int downloadId);
    void bytesReceived(int downloadId);
    static void stopListening(Download& d);
    void end(int downloadId, Json event);

    std::shared_ptr<EventSink> sink_;
    std::map<int, Download> downloads_;
    int nextId_ = 1;
};

}  // namespace veltrin::webview
