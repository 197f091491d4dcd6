#pragma once

#include <webkit2/webkit2.h>

namespace veltrin::webview {

// The one web context of the process: the application's own profile (cookies, storage, cache)
// under the user's data and cache directories. Downloads that the web view itself starts (a
// server-sent attachment, for instance) are cancelled: the application saves only what pages
// hand it through the page bridge.
WebKitWebContext* sharedWebContext();

}  // namespace veltrin::webview
