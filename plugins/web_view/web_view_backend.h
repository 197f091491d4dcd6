#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "web_view/page_permissions.h"
#include "web_view/popup_policy.h"
#include "web_view/shortcut_chords.h"

namespace veltrin::webview {

// One embedded web view as an edition makes it: what the web view channel (web_view_channel.h)
// drives once it has read and checked a call. Every call comes on the application thread, with
// arguments already known to be well formed; the channel makes no call but initialize and
// initialized before initialize has succeeded. A view goes when its backend is destroyed:
// nothing of it reaches the application after that, and a `done` still pending is called with a
// failure first.
class WebViewBackend {
public:
    // Called exactly once, now or later.
    using Done = std::function<void(Status)>;

    virtual ~WebViewBackend() = default;

    // Makes the native view (a second call once it is made succeeds at once).
    virtual void initialize(Done done) = 0;
    virtual bool initialized() const = 0;

    virtual void setBackgroundColor(std::uint32_t argb) = 0;
    virtual void setPopupPolicy(PopupPolicy policy) = 0;
    // Only these origins' documents' messages are read; others are refused unread.
    virtual void setTrustedOrigins(const std::vector<std::string>& origins) = 0;
    // Runs in every document from its creation on, after the scripts added before; `done` once
    // the web view has taken it.
    virtual void addDocumentCreatedScript(const std::string& script, Done done) = 0;
    // A failure ("load-failed") when the web view refuses the address.
    virtual Status loadUrl(const std::string& url) = 0;
    virtual void goBack() = 0;
    virtual void reload() = 0;
    // Asks the page whether it lets itself be closed; its yes arrives as a close_allowed event.
    virtual void tryClose() = 0;

    // `factor` is finite and positive.
    virtual Status setZoomFactor(double factor) = 0;
    virtual void print() = 0;
    // The key presses kept from the page; `done` once they are.
    virtual void setShortcutKeys(std::vector<ShortcutChord> chords, Done done) = 0;
    virtual Status setDevToolsEnabled(bool enabled) = 0;

    // Find in the page: every match of `text` (not empty) highlighted, the first one active
    // (selected and scrolled to); what was found follows on the find_results event. A new
    // search replaces the one before. A failure ("not-implemented") when the web view cannot find.
    virtual Status find(const std::string& text, bool caseSensitive) = 0;
    // The next (or previous) match becomes the active one, wrapping at the ends; false when no
    // search is under way.
    virtual bool findNext(bool forward) = 0;
    // Ends the search and takes its highlights away; nothing without one.
    virtual void stopFind() = 0;
    // The text selected in the page's top document (empty when none), as the page's script sees
    // it; called exactly once, now or later.
    using TextDone = std::function<void(Result<std::string>)>;
    virtual void selectedText(TextDone done) = 0;

    virtual void answerPermission(int requestId, bool allow) = 0;
    virtual void setPermissionStates(const PermissionStates& states) = 0;

    // False when no download of this view waits with this id.
    virtual bool setDownloadDestination(int downloadId, const std::string& path) = 0;
    virtual bool cancelDownload(int downloadId) = 0;
};

}  // namespace veltrin::webview
