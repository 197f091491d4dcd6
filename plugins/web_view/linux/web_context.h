#pragma once

#include <webkit2/webkit2.h>

namespace veltrin::webview {

// The one web context of the process: the application's own profile (cookies, storage, cache)
// under the user's data and cache directories.
WebKitWebContext* sharedWebContext();

// Who takes the downloads the web view itself starts (a server-sent attachment, for instance).
// Without one they are cancelled: nothing is written where the application did not decide.
using DownloadStartedHandler = void (*)(WebKitDownload* download, void* data);
void setDownloadStartedHandler(DownloadStartedHandler handler, void* data);

}  // namespace veltrin::webview
