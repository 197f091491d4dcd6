#pragma once

#include <string>

// Each native plug-in's registrar name, method channel, method names and event names, the same on
// every edition. Kept free
// of engine headers: the hosts include it too, and their tests link a stand-in engine.
namespace veltrin::plugins {

inline constexpr const char* kScreenInfoRegistrarName = "ScreenInfoPlugin";
inline constexpr const char* kScreenInfoChannel = "veltrin/screen_info";
inline constexpr const char* kUrlLauncherRegistrarName = "UrlLauncherPlugin";
inline constexpr const char* kUrlLauncherChannel = "veltrin/url_launcher";
inline constexpr const char* kWebViewRegistrarName = "WebViewPlugin";
inline constexpr const char* kWebViewChannel = "veltrin/web_view";
inline constexpr const char* kWindowManagerRegistrarName = "WindowManagerPlugin";
inline constexpr const char* kWindowManagerChannel = "veltrin/window_manager";

// The methods each plug-in answers on its channel (plugins/CHANNELS.md), for the client and every
// edition's plug-in alike.
namespace window_manager_methods {
inline constexpr const char* kEnsureInitialized = "ensureInitialized";
inline constexpr const char* kWaitUntilReadyToShow = "waitUntilReadyToShow";
inline constexpr const char* kIsFullScreen = "isFullScreen";
inline constexpr const char* kIsMaximized = "isMaximized";
inline constexpr const char* kIsMinimized = "isMinimized";
inline constexpr const char* kSetFullScreen = "setFullScreen";
inline constexpr const char* kUnmaximize = "unmaximize";
inline constexpr const char* kRestore = "restore";
inline constexpr const char* kSetBounds = "setBounds";
inline constexpr const char* kGetBounds = "getBounds";
inline constexpr const char* kSetMinimumSize = "setMinimumSize";
inline constexpr const char* kSetTitle = "setTitle";
inline constexpr const char* kShow = "show";
inline constexpr const char* kFocus = "focus";
inline constexpr const char* kSetPreventClose = "setPreventClose";
inline constexpr const char* kClose = "close";
}  // namespace window_manager_methods

// Where the window's close requests arrive while setPreventClose holds them.
inline constexpr const char* kWindowCloseRequests = "veltrin/window_manager/close_requests";

namespace screen_info_methods {
inline constexpr const char* kGetPrimaryDisplay = "getPrimaryDisplay";
inline constexpr const char* kGetAllDisplays = "getAllDisplays";
inline constexpr const char* kGetCursorScreenPoint = "getCursorScreenPoint";
}  // namespace screen_info_methods

namespace url_launcher_methods {
inline constexpr const char* kLaunch = "launch";
}  // namespace url_launcher_methods

namespace web_view_methods {
inline constexpr const char* kCreate = "create";
inline constexpr const char* kInitialize = "initialize";
inline constexpr const char* kSetBackgroundColor = "setBackgroundColor";
inline constexpr const char* kSetPopupWindowPolicy = "setPopupWindowPolicy";
inline constexpr const char* kAddScriptToExecuteOnDocumentCreated = "addScriptToExecuteOnDocumentCreated";
inline constexpr const char* kLoadUrl = "loadUrl";
inline constexpr const char* kGoBack = "goBack";
inline constexpr const char* kReload = "reload";
inline constexpr const char* kDispose = "dispose";
inline constexpr const char* kSetDownloadDestination = "setDownloadDestination";
inline constexpr const char* kSetTrustedOrigins = "setTrustedOrigins";
inline constexpr const char* kCancelDownload = "cancelDownload";
inline constexpr const char* kSetZoomFactor = "setZoomFactor";
inline constexpr const char* kPrint = "print";
inline constexpr const char* kSetShortcutKeys = "setShortcutKeys";
inline constexpr const char* kTryClose = "tryClose";
inline constexpr const char* kAnswerPermission = "answerPermission";
inline constexpr const char* kSetPermissionStates = "setPermissionStates";
inline constexpr const char* kSetDevToolsEnabled = "setDevToolsEnabled";
inline constexpr const char* kFind = "find";
inline constexpr const char* kFindNext = "findNext";
inline constexpr const char* kStopFind = "stopFind";
inline constexpr const char* kSelectedText = "selectedText";
}  // namespace web_view_methods

// The event channels of one web view, each under webViewEventChannel(viewId, name).
namespace web_view_events {
inline constexpr const char* kMessages = "messages";
inline constexpr const char* kLoadingState = "loading_state";
inline constexpr const char* kShortcutKeys = "shortcut_keys";
inline constexpr const char* kLoadFailed = "load_failed";
inline constexpr const char* kProcessFailed = "process_failed";
inline constexpr const char* kResponsiveness = "responsiveness";
inline constexpr const char* kStopped = "stopped";
inline constexpr const char* kExternalLinks = "external_links";
inline constexpr const char* kDownloads = "downloads";
inline constexpr const char* kNewWindows = "new_windows";
inline constexpr const char* kCloseAllowed = "close_allowed";
inline constexpr const char* kPermissionRequests = "permission_requests";
inline constexpr const char* kFindResults = "find_results";
// The code of the error event on `messages` for a message refused unread for its size; its
// message is the sending document's origin.
inline constexpr const char* kMessageTooLarge = "message-too-large";
// The same for a message from a document whose origin setTrustedOrigins did not name.
inline constexpr const char* kUntrustedSender = "untrusted-sender";
}  // namespace web_view_events

// Error codes of the web view's methods that a caller may act on.
namespace web_view_errors {
// findNext without a search under way.
inline constexpr const char* kInvalidState = "invalid-state";
}  // namespace web_view_errors

// "veltrin/web_view/<viewId>/<event>": where one web view's events of one kind arrive.
inline std::string webViewEventChannel(int viewId, const char* event) {
    return std::string(kWebViewChannel) + "/" + std::to_string(viewId) + "/" + event;
}

}  // namespace veltrin::plugins
