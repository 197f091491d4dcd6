#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/channels.h"
#include "engine/linux/glib_ptr.h"

namespace veltrin::webview {

// The web view's own downloads (server attachments, links the page bridge leaves alone, anchors
// clicked from page code outside the document). Each is announced to the application on the
// view's downloads channel and waits until the application gives it a destination or cancels
// it; its end is announced too. Nothing is written anywhere the application did not choose.
class DownloadBroker {
public:
    // Which of the plug-in's views a WebKit view is: its id, or -1.
    using ViewLookup = std::function<int(WebKitWebView*)>;
    // Whether the view's download of this address began as a frame's response (taken once).
    using FrameLookup = std::function<bool(WebKitWebView*, const std::string& uri)>;
    DownloadBroker(PluginRegistry& registry, ViewLookup lookup, FrameLookup fromFrame);
    ~DownloadBroker();
    DownloadBroker(const DownloadBroker&) = delete;
    DownloadBroker& operator=(const DownloadBroker&) = delete;

    // False when no such download of the view `viewId` waits for its destination.
    bool setDestination(int viewId, int downloadId, const std::string& path);
    bool cancel(int viewId, int downloadId);

private:
    struct Download;
    static void onStarted(WebKitDownload* download, void* self);
    static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data);
    static void onReceivedData(WebKitDownload* download, guint64 length, gpointer download_);
    static void onFailed(WebKitDownload* download, GError* error, gpointer data);
    static void onFinished(WebKitDownload* download, gpointer data);
    void started(WebKitDownload* download);
    void send(Download& download, Json event);
    void forget(int downloadId);

    PluginRegistry& registry_;
    ViewLookup lookup_;
    FrameLookup fromFrame_;
    std::map<int, std::unique_ptr<Download>> downloads_;
    int nextId_ = 1;
};

// "scheme://host[:port]" of an address, the default port left out; empty for what has none.
std::string originOf(const char* uri);

}  // namespace veltrin::webview
