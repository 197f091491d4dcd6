#include "web_view/linux/web_context.h"

#include <string>

#include "engine/linux/glib_ptr.h"

namespace veltrin::webview {

namespace {
constexpr const char* kProfileDirectory = "veltrin-delivery";

DownloadStartedHandler downloadHandler = nullptr;
void* downloadHandlerData = nullptr;

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    if (downloadHandler)
        downloadHandler(download, downloadHandlerData);
    else
        webkit_download_cancel(download);
}
}  // namespace

WebKitWebContext* sharedWebContext() {
    // Lives as long as the process: web processes and the network process hang off it, and
    // tearing it down during the process's exit would race them.
    static auto* context = new GObjectPtr<WebKitWebContext>([] {
        std::string data = std::string(g_get_user_data_dir()) + "/" + kProfileDirectory;
        std::string cache = std::string(g_get_user_cache_dir()) + "/" + kProfileDirectory;
        auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
        // Cookies stay in memory unless given a file: a sign-in must survive a restart.
        const std::string cookies = data + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        auto made =
            GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
        g_signal_connect(made.get(), "download-started", G_CALLBACK(&onDownloadStarted), nullptr);
        return made;
    }());
    return context->get();
}

void setDownloadStartedHandler(DownloadStartedHandler handler, void* data) {
    downloadHandler = handler;
    downloadHandlerData = data;
}

}  // namespace veltrin::webview
