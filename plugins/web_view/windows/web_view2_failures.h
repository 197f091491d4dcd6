#pragma once

#include <windows.h>

#include <WebView2.h>

#include <optional>
#include <string>

#include "web_view/web_view_wire.h"

namespace veltrin::webview {

// How the runtime's failures read on the web view's channel, the same kinds the other edition
// sends.

// A main-frame navigation that ended without its page.
struct LoadFailureReport {
    plugins::LoadFailureKind kind;
    std::string message;  // what went wrong, in words (the runtime has no text of its own)
};

// What the user should hear of a failed main-frame navigation; nothing for one that the user,
// the page or a download cancelled, or one the server answered with a page of its own
// (`httpStatus` is that answer's status, 0 when none came).
std::optional<LoadFailureReport> loadFailureFor(COREWEBVIEW2_WEB_ERROR_STATUS status, int httpStatus);

// The `reason` of a process_failed event for a failure of the page's own process; nothing for
// the runtime's helper processes, which it brings back by itself, and for the browser process,
// whose end stops the web view for good.
std::optional<plugins::ProcessFailure> pageProcessFailureFor(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                                             std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason);

}  // namespace veltrin::webview
