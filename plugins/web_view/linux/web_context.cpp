/*
 * Builds the process's single WebKit context on first use and routes its signals and page-bytes
 * requests to handlers kept in file-level variables. The setters only store values; the callbacks
 * read them when WebKit calls, so a handler may be set before or after the context exists. Nothing
 * here locks those variables, so setters and WebKit callbacks have to run on the same thread.
 */
#include "web_view/linux/web_context.h"

#include <string>

#include "engine/linux/glib_ptr.h"
#include "web_view/linux/page_messaging.h"

namespace veltrin::webview {

namespace {
// Names the folder under both the data and the cache directory; with another name, existing
// profiles, sign-ins included, would no longer be found.
constexpr const char* kProfileDirectory = "veltrin-delivery";

DownloadStartedHandler downloadHandler = nullptr;
PageBytesHandler pageBytesHandler = nullptr;
void* downloadHandlerData = nullptr;

std::vector<std::string> notificationsAllowed, notificationsDenied;

// Builds a list the caller owns, along with one reference per origin. Prepending reverses the
// order: origins A, B come out as B, A. An empty vector gives nullptr, which is GLib's empty list.
GList* securityOrigins(const std::vector<std::string>& origins) {
    GList* list = nullptr;
    for (const std::string& origin : origins)
        if (WebKitSecurityOrigin* made = webkit_security_origin_new_for_uri(origin.c_str()))
            list = g_list_prepend(list, made);
    return list;
}

// Emitted when a web process is about to launch, so the lists are built afresh from the latest
// stored answers each time.
void onInitializeNotificationPermissions(WebKitWebContext* context, gpointer) {
    GList* allowed = securityOrigins(notificationsAllowed);
    GList* denied = securityOrigins(notificationsDenied);
    webkit_web_context_initialize_notification_permissions(context, allowed, denied);
    g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    g_list_free_full(denied, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

void onPageBytes(WebKitURISchemeRequest* request, gpointer) {
    // The handler takes over the duty of finishing the request; without one it is failed below, so
    // the page's fetch does not hang.
    if (pageBytesHandler) return pageBytesHandler(request);
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "Nobody takes page bytes");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    if (downloadHandler)
        downloadHandler(download, downloadHandlerData);
    else
        webkit_download_cancel(download);
}
}  // namespace

// The static's initialiser runs once, on the first call. The returned pointer is borrowed: callers
// must not unref it.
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
        // Pages' fetches reach it (with CORS, so the engine names the sender in the Origin
        // header), also from pages served over HTTPS.
        webkit_web_context_register_uri_scheme(made.get(), kPageBytesScheme, &onPageBytes, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(made.get());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageBytesScheme);
        webkit_security_manager_register_uri_scheme_as_secure(security, kPageBytesScheme);
        // Connected before the context is handed out, so even the first web process gets the
        // stored permissions.
        g_signal_connect(made.get(), "initialize-notification-permissions",
                         G_CALLBACK(&onInitializeNotificationPermissions), nullptr);
        return made;
    }());
    return context->get();
}

// Replaces both lists whole: an origin left out of the new ones is forgotten.
void setNotificationPermissions(std::vector<std::string> allowed, std::vector<std::string> denied) {
    notificationsAllowed = std::move(allowed);
    notificationsDenied = std::move(denied);
}

void setPageBytesHandler(PageBytesHandler handler) { pageBytesHandler = handler; }

// `data` is kept as a bare pointer, so it must stay valid until another call replaces it; a null
// handler brings back cancelling.
void setDownloadStartedHandler(DownloadStartedHandler handler, void* data) {
    downloadHandler = handler;
    downloadHandlerData = data;
}

}  // namespace veltrin::webview
