/*
 * Takes each download from the runtime's starting event to a single closing event for the
 * application. started() holds the runtime back with a deferral and announces the download under a
 * new id; setDestination() or cancel() then decides and completes the deferral. From there the
 * runtime's own state and byte events drive progress and the end. The methods meet in the
 * downloads_ map: an id that is no longer in it is finished, and late calls or events for it do
 * nothing.
 */
#include "web_view/windows/web_view2_downloads.h"

#include <algorithm>

#include "web_view/web_view_wire.h"
#include "web_view/windows/com_callback.h"
#include "web_view/windows/web_view2_texts.h"

namespace veltrin::webview {

namespace {

// Reasons without a case of their own, NONE included, get the general text at the end.
std::string interruptText(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
    switch (reason) {
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED:
            return "The download was cancelled";
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE:
            return "There is not enough space on the disk";
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED:
            return "The file could not be written: access denied";
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_SERVER_DOWN:
            return "The network connection failed";
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_NO_RANGE:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_BAD_CONTENT:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNAUTHORIZED:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CERTIFICATE_PROBLEM:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FORBIDDEN:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNEXPECTED_RESPONSE:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CONTENT_LENGTH_MISMATCH:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CROSS_ORIGIN_REDIRECT:
            return "The server did not deliver the file";
        default:
            return "The web view gave up the download";
    }
}

}  // namespace

WebView2Downloads::~WebView2Downloads() {
    // The view is going: nothing more reaches the application, and nothing half-written stays
    // with a name the application never gave it.
    for (auto& [id, d] : downloads_) {
        // Listening stops before anything is cancelled: the handlers hold a bare `this`, and a
        // state change set off by Cancel must not reach an object that is being destroyed.
        stopListening(d);
        // A download still undecided is refused through its event arguments, and the deferral has
        // to be completed for the runtime to act on that. One already under way is cancelled
        // through its operation.
        if (d.waiting) {
            d.args->put_Cancel(TRUE);
            d.deferral->Complete();
        } else if (d.operation) {
            d.operation->Cancel();
        }
    }
}

// "C:\\Users\\a\\report.pdf" gives "report.pdf"; a path without a separator is returned whole.
std::string WebView2Downloads::suggestedName(const std::wstring& proposedPath) {
    const auto slash = proposedPath.find_last_of(L"\\/");
    return narrow(slash == std::wstring::npos ? proposedPath : proposedPath.substr(slash + 1));
}

// Refusing a download also returns S_OK, as the refusal travels in the Cancel flag and not in the
// result.
HRESULT WebView2Downloads::started(ICoreWebView2DownloadStartingEventArgs* args, const std::string& origin,
                                   bool frame) {
    if (!args) return E_INVALIDARG;
    Download d;
    // The arguments are needed after this call returns, when the application's decision is written
    // to them, so a reference of our own is kept.
    d.args = ComPtr<ICoreWebView2DownloadStartingEventArgs>::retain(args);
    // Handled: the runtime shows no download UI of its own.
    args->put_Handled(TRUE);
    if (FAILED(args->get_DownloadOperation(d.operation.put())) || !d.operation ||
        FAILED(args->GetDeferral(d.deferral.put())) || !d.deferral) {
        // A download that cannot be held cannot wait for the application's decision.
        args->put_Cancel(TRUE);
        return S_OK;
    }
    CoTaskString proposed, uri;
    args->get_ResultFilePath(proposed.put());
    d.operation->get_Uri(uri.put());
    const int id = nextId_++;
    // Both handlers capture the id and look the download up again, so an event that comes after
    // end() finds no entry and is dropped.
    auto onState = makeHandler<ICoreWebView2StateChangedEventHandler>(
        IID_ICoreWebView2StateChangedEventHandler, [this, id](ICoreWebView2DownloadOperation*, IUnknown*) {
            stateChanged(id);
            return S_OK;
        });
    // The tokens are written into `d`, so both subscriptions come before it is moved into the map;
    // stopListening() needs them later.
    d.operation->add_StateChanged(onState.get(), &d.stateToken);
    auto onBytes = makeHandler<ICoreWebView2BytesReceivedChangedEventHandler>(
        IID_ICoreWebView2BytesReceivedChangedEventHandler, [this, id](ICoreWebView2DownloadOperation*, IUnknown*) {
            bytesReceived(id);
            return S_OK;
        });
    d.operation->add_BytesReceivedChanged(onBytes.get(), &d.bytesToken);
    // The entry is in place before the application hears of the id, so an immediate
    // setDestination() or cancel() finds it.
    downloads_.emplace(id, std::move(d));
    Json event{{"kind", plugins::wireName(plugins::DownloadEventKind::started)},
               {"downloadId", id},
               {"suggestedName", suggestedName(proposed.get())},
               {"url", narrow(uri.get())},
               {"origin", origin}};
    // The key is present only for a download from a frame; its absence means false.
    if (frame) event["frame"] = true;
    sink_->success(std::move(event));
    return S_OK;
}

// False means the id is unknown or its destination was already decided; true means the decision
// was taken, even if the path was then refused and a failed event sent.
bool WebView2Downloads::setDestination(int downloadId, const std::string& path) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end() || !it->second.waiting) return false;
    Download& d = it->second;
    // Cleared first, so a second decision is turned away and bytesReceived() begins to report.
    d.waiting = false;
    // The path, or the cancellation if it is refused, must be set before Complete(), which lets
    // the runtime go on with what the arguments then say.
    const HRESULT set = d.args->put_ResultFilePath(widen(path).c_str());
    if (FAILED(set)) d.args->put_Cancel(TRUE);
    d.deferral->Complete();
    // end() erases the entry that `d` refers to, so it comes last.
    if (FAILED(set))
        end(downloadId, Json{{"kind", plugins::wireName(plugins::DownloadEventKind::failed)},
                             {"downloadId", downloadId},
                             {"message", describeStartFailure(set)}});
    return true;
}

bool WebView2Downloads::cancel(int downloadId) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end()) return false;
    Download& d = it->second;
    // A waiting download is closed here with its own failed event, without relying on a state
    // change from the runtime.
    if (d.waiting) {
        d.waiting = false;
        d.args->put_Cancel(TRUE);
        d.deferral->Complete();
        end(downloadId, Json{{"kind", plugins::wireName(plugins::DownloadEventKind::failed)},
                             {"downloadId", downloadId},
                             {"message", "The download was cancelled"}});
    } else {
        // The runtime reports the interruption through StateChanged.
        d.operation->Cancel();
    }
    return true;
}

void WebView2Downloads::stateChanged(int downloadId) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end()) return;
    // Starting from IN_PROGRESS means that a failed get_State changes nothing and the download
    // stays listed.
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    it->second.operation->get_State(&state);
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
        end(downloadId,
            Json{{"kind", plugins::wireName(plugins::DownloadEventKind::finished)}, {"downloadId", downloadId}});
    } else if (state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED) {
        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
        it->second.operation->get_InterruptReason(&reason);
        end(downloadId, Json{{"kind", plugins::wireName(plugins::DownloadEventKind::failed)},
                             {"downloadId", downloadId},
                             {"message", interruptText(reason)}});
    }
}

void WebView2Downloads::bytesReceived(int downloadId) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end() || it->second.waiting) return;
    // A few times a second is enough for a person to follow, and spares the channel.
    const auto now = std::chrono::steady_clock::now();
    // The limit is kept per download: after an event at 1000 ms, one at 1249 ms is dropped and one
    // at 1250 ms goes out. Dropped counts are not sent later, so the last progress event may fall
    // short of the full size.
    if (now - it->second.lastProgress < std::chrono::milliseconds(250)) return;
    it->second.lastProgress = now;
    INT64 received = 0, total = 0;
    it->second.operation->get_BytesReceived(&received);
    it->second.operation->get_TotalBytesToReceive(&total);  // 0 when the server did not say
    Json event{{"kind", plugins::wireName(plugins::DownloadEventKind::progress)},
               {"downloadId", downloadId},
               {"receivedBytes", std::max<INT64>(received, 0)}};
    // Without a known total the key is left out, so a reader must not expect it.
    if (total > 0) event["totalBytes"] = total;
    sink_->success(std::move(event));
}

void WebView2Downloads::stopListening(Download& d) {
    if (!d.operation) return;
    d.operation->remove_StateChanged(d.stateToken);
    d.operation->remove_BytesReceivedChanged(d.bytesToken);
}

// The entry goes before the event is sent, so the application already finds the id unknown when it
// reacts. A second end() for the same id returns early, which keeps it to one closing event.
void WebView2Downloads::end(int downloadId, Json event) {
    auto it = downloads_.find(downloadId);
    if (it == downloads_.end()) return;
    stopListening(it->second);
    downloads_.erase(it);
    sink_->success(std::move(event));
}

}  // namespace veltrin::webview
