/*
 * Carries downloads that begin inside the plug-in's views to the application and brings its
 * decisions back. The shared web context hands a new download in, it is matched to a view and
 * recorded under a fresh id, and WebKit's signals then become events on that view's channel. The
 * application answers with the id from the started event, either with a destination or with a
 * cancel. Signals and answers share one record per download, which must outlive its signal
 * connections: it goes only when the download finishes or the broker is destroyed.
 */
#include "web_view/linux/web_view_downloads.h"

#include "plugin_names.h"
#include "web_view/linux/web_context.h"
#include "web_view/web_view_wire.h"

namespace events = veltrin::plugins::web_view_events;

namespace veltrin::webview {

// The signal handlers receive this record's raw address as their data, so it lives on the heap and
// stays put while the map around it changes.
struct DownloadBroker::Download {
    DownloadBroker* broker;
    int id;
    int viewId;
    GObjectPtr<WebKitDownload> download;
    std::shared_ptr<EventSink> sink;
    // Set by whichever closing event is sent first; from then on no progress, second ending or
    // answer from the application gets through.
    bool ended = false;
    gint64 lastProgress = 0;  // monotonic microseconds of the last progress event
};

std::string originOf(const char* uri) {
    if (!uri) return {};
    std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
    if (!parsed) return {};
    const char* scheme = g_uri_get_scheme(parsed.get());
    const char* host = g_uri_get_host(parsed.get());
    if (!scheme || !host || !*host) return {};
    using GText = std::unique_ptr<gchar, decltype(&g_free)>;
    GText lowerScheme(g_ascii_strdown(scheme, -1), &g_free);
    GText lowerHost(g_ascii_strdown(host, -1), &g_free);
    std::string origin = std::string(lowerScheme.get()) + "://" + lowerHost.get();
    const int port = g_uri_get_port(parsed.get());
    // Compared against the lower-cased text, so the scheme's case does not matter. Each port is
    // default for its own scheme only: "http" on 443 keeps its port.
    const bool defaultPort =
        (origin.rfind("http://", 0) == 0 && port == 80) || (origin.rfind("https://", 0) == 0 && port == 443);
    // GLib gives -1 when the address names no port.
    if (port > 0 && !defaultPort) origin += ":" + std::to_string(port);
    return origin;
}

DownloadBroker::DownloadBroker(PluginRegistry& registry, ViewLookup lookup, FrameLookup fromFrame)
    : registry_(registry), lookup_(std::move(lookup)), fromFrame_(std::move(fromFrame)) {
    setDownloadStartedHandler(&DownloadBroker::onStarted, this);
}

DownloadBroker::~DownloadBroker() {
    // Goes first, so that no new download can reach a broker that is being torn down.
    setDownloadStartedHandler(nullptr, nullptr);
    for (auto& [id, d] : downloads_) {
        // Disconnected before the cancel: its "failed" and "finished" signals would otherwise
        // reach a record about to be freed, or erase from the map during this loop.
        g_signal_handlers_disconnect_by_data(d->download.get(), d.get());
        if (!d->ended) webkit_download_cancel(d->download.get());
    }
}

void DownloadBroker::onStarted(WebKitDownload* download, void* self) {
    static_cast<DownloadBroker*>(self)->started(download);
}

void DownloadBroker::started(WebKitDownload* download) {
    const int viewId = lookup_(webkit_download_get_web_view(download));
    if (viewId < 0) {
        // Not started by one of our views (nor by a page in one): nobody decided where it goes.
        webkit_download_cancel(download);
        return;
    }
    auto d = std::make_unique<Download>();
    d->broker = this;
    // One counter serves all views and ids are not reused, so a late answer cannot hit a newer
    // download.
    d->id = nextId_++;
    d->viewId = viewId;
    // A reference of our own keeps the pointer usable for a later answer or disconnect, whatever
    // WebKit releases meanwhile.
    d->download = GObjectPtr<WebKitDownload>::retain(download);
    d->sink = registry_.eventSink(veltrin::plugins::webViewEventChannel(viewId, events::kDownloads));
    // Never write over a file; the application picks a free place anyway.
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(&DownloadBroker::onDecideDestination), d.get());
    g_signal_connect(download, "failed", G_CALLBACK(&DownloadBroker::onFailed), d.get());
    g_signal_connect(download, "finished", G_CALLBACK(&DownloadBroker::onFinished), d.get());
    g_signal_connect(download, "received-data", G_CALLBACK(&DownloadBroker::onReceivedData), d.get());
    // Only the owning pointer moves; the record's address given to the signals above stays valid.
    downloads_[d->id] = std::move(d);
}

gboolean DownloadBroker::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* d = static_cast<Download*>(data);
    WebKitURIRequest* request = webkit_download_get_request(download);
    WebKitWebView* view = webkit_download_get_web_view(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    // A frame's own download is decided by the frame's side: the server whose response it is,
    // which the frame's next document would have been. A link of the page, or the page's own
    // navigation, stays the page's.
    const bool frame = uri && view && d->broker->fromFrame_ && d->broker->fromFrame_(view, uri);
    Json event{{"kind", plugins::wireName(plugins::DownloadEventKind::started)},
               {"downloadId", d->id},
               {"suggestedName", suggested ? suggested : ""},
               {"url", uri ? uri : ""},
               {"origin", originOf(frame ? uri : page)},
               {"pageUrl", page ? page : ""}};
    if (frame) event["frame"] = true;
    d->broker->send(*d, std::move(event));
    // Handled: the download waits until the application sets its destination or cancels it.
    return TRUE;
}

void DownloadBroker::onReceivedData(WebKitDownload* download, guint64, gpointer data) {
    auto* d = static_cast<Download*>(data);
    // A few times a second is enough for a person to follow, and spares the channel.
    constexpr gint64 kInterval = G_USEC_PER_SEC / 4;
    const gint64 now = g_get_monotonic_time();
    // At a quarter of a second, data arriving 100 ms after an event is passed over and data at 260
    // ms is reported. Nothing is lost by skipping, as the count sent is the running total, not the
    // size of one piece.
    if (d->ended || now - d->lastProgress < kInterval) return;
    d->lastProgress = now;
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
    Json event{{"kind", plugins::wireName(plugins::DownloadEventKind::progress)},
               {"downloadId", d->id},
               {"receivedBytes", static_cast<std::uint64_t>(webkit_download_get_received_data_length(download))}};
    // A length of 0 means the server named none, so the key is left out and the application can
    // tell an unknown size.
    if (total > 0) event["totalBytes"] = static_cast<std::uint64_t>(total);
    d->broker->send(*d, std::move(event));
}

void DownloadBroker::onFailed(WebKitDownload*, GError* error, gpointer data) {
    auto* d = static_cast<Download*>(data);
    if (d->ended) return;
    // Marked here so that the "finished" signal that follows does not announce a success. A cancel
    // ends through this path too, since WebKit reports it as a failure.
    d->ended = true;
    d->broker->send(*d, Json{{"kind", plugins::wireName(plugins::DownloadEventKind::failed)},
                             {"downloadId", d->id},
                             {"message", error && error->message ? error->message : "The download failed"}});
    // "finished" follows every failure; the download is forgotten there.
}

void DownloadBroker::onFinished(WebKitDownload*, gpointer data) {
    auto* d = static_cast<Download*>(data);
    // Copied out because forgetting the download destroys the record they are read from.
    DownloadBroker* broker = d->broker;
    const int id = d->id;
    if (!d->ended) {
        d->ended = true;
        broker->send(*d, Json{{"kind", plugins::wireName(plugins::DownloadEventKind::finished)}, {"downloadId", id}});
    }
    broker->forget(id);
}

void DownloadBroker::send(Download& download, Json event) { download.sink->success(std::move(event)); }

void DownloadBroker::forget(int downloadId) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end()) return;
    // The record is the handlers' data, so they must be gone before the erase frees it. An unknown
    // id is ignored.
    g_signal_handlers_disconnect_by_data(it->second->download.get(), it->second.get());
    downloads_.erase(it);
}

// Ids are shared by all views, so the view must match as well: download 3 of view 1 is refused
// when view 2 asks. True means that the path was handed to WebKit; trouble with writing there
// arrives later as a failed event.
bool DownloadBroker::setDestination(int viewId, int downloadId, const std::string& path) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end() || it->second->ended || it->second->viewId != viewId) return false;
    webkit_download_set_destination(it->second->download.get(), path.c_str());
    return true;
}

// Only asks WebKit to stop. The record is left to the signals that follow, which report the end
// and remove it, so `it` must not be used after the cancel.
bool DownloadBroker::cancel(int viewId, int downloadId) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end() || it->second->ended || it->second->viewId != viewId) return false;
    webkit_download_cancel(it->second->download.get());
    return true;
}

}  // namespace veltrin::webview
