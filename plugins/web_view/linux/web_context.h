#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace veltrin::webview {

// The one web context of the process: the application's own profile (cookies, storage, cache)
// under the user's data and cache directories.
WebKitWebContext* sharedWebContext();

// Who takes the downloads the web view itself starts (a server-sent attachment, for instance).
// Without one they are cancelled: nothing is written where the application did not decide.
using DownloadStartedHandler = void (*)(WebKitDownload* download, void* data);
void setDownloadStartedHandler(DownloadStartedHandler handler, void* data);

// Who takes the requests pages send to the scheme that carries their bytes (page_messaging.h).
// Without one they fail, and the page sends its bytes as script messages instead.
using PageBytesHandler = void (*)(WebKitURISchemeRequest* request);
void setPageBytesHandler(PageBytesHandler handler);

// The origins whose pages may, or may never, show notifications, as the application answered
// for good: web processes started from now on know them before their pages ask.
void setNotificationPermissions(std::vector<std::string> allowed, std::vector<std::string> denied);

}  // namespace veltrin::webview
